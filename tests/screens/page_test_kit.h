#pragma once

// What the page tests share, signed out and signed in: the application set up against the
// in-process HTTP fake, the page's widgets found by name, and the fake's record.

#include "components/animation/entry_fade.h"
#include "components/forms/form_text_input.h"
#include "components/style/app_theme.h"
#include "platform/app_config.h"
#include "support/fake_rest_server.h"

#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

namespace pagekit {

inline void setUpApplication(FakeRestServer &server)
{
    EntryFade::setInstant(true);
    applyAppTheme(*qApp);
    QVERIFY(server.start());
    AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), server.url()}});
}

template<typename T>
T *find(QWidget *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

inline QLineEdit *edit(QWidget *root, const QString &field)
{
    return find<QLineEdit>(root, field + QStringLiteral("_edit"));
}

inline FormTextInput *input(QWidget *root, const QString &field)
{
    return find<FormTextInput>(root, field);
}

// A fresh backend: no queued replies, no recorded requests, {} by default.
inline void resetServer(FakeRestServer &server)
{
    server.replyAlways(ScriptedReply::json(QJsonObject{}));
    server.clear();
}

inline int requestsTo(const FakeRestServer &server, const QString &pathPart)
{
    int count = 0;
    for (const RecordedRequest &request : server.requests())
        count += request.path.contains(pathPart) ? 1 : 0;
    return count;
}

} // namespace pagekit

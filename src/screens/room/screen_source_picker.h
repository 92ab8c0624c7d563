#pragma once

#include "components/feedback/modal_barrier.h"
#include "room/room_client.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QStackedWidget;
class SegmentedControl;

// What the user may share: the whole screens Qt knows, and the windows the room's client can
// capture (a tab of their own only when it offers any). Share is enabled once a source is
// chosen; Cancel, Escape or a click outside choose nothing.
class ScreenSourcePicker : public ModalBarrier
{
    Q_OBJECT

public:
    ScreenSourcePicker(QList<ScreenSource> screens, QList<ScreenSource> windows, QWidget *parent = nullptr);

    // The screens of QGuiApplication::screens(), with the ids the room's clients take.
    static QList<ScreenSource> qtScreens();

    std::optional<ScreenSource> chosen() const;
    QList<QAbstractButton *> sourceButtons() const;
    SegmentedControl *tabs() const { return m_tabs; }
    QPushButton *shareButton() const { return m_share; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QWidget *sourceList(const QList<ScreenSource> &sources, int firstIndex);

    QList<ScreenSource> m_sources;
    SegmentedControl *m_tabs;
    QStackedWidget *m_pages;
    QButtonGroup *m_group;
    QPushButton *m_cancel;
    QPushButton *m_share;
};

// Opens the picker over context's window; the chosen source, none when cancelled.
QCoro::Task<std::optional<ScreenSource>> pickScreenSource(QWidget *context, QList<ScreenSource> windows);

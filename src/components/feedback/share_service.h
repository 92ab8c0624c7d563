#pragma once

#include <QString>

class QWidget;

// What the design's share sheet does here. The desktop has no share sheet: the text goes to
// the clipboard and a toast over context says it was copied, so the user can paste it
// wherever they share. The sheet's title has no place to go and is not shown.
class ShareService
{
public:
    virtual ~ShareService() = default;

    virtual void share(QWidget *context, const QString &text, const QString &title = {});
};

#pragma once

#include "models/platform_catalogue.h"

#include <QAbstractButton>
#include <QPointer>

class EntryFade;

// One platform the new match can be made on: a round-cornered button bordered with the
// platform's tint, a dark plate that glows in it and the platform's mark on the plate.
class PlatformPickChip : public QAbstractButton
{
    Q_OBJECT

public:
    PlatformPickChip(const PlatformDescriptor &descriptor, QWidget *parent = nullptr);

    const PlatformDescriptor &descriptor() const { return m_descriptor; }
    // The mark's height: icon size per cent of the window width (500 when the window is wider
    // than 600 px) times 0.6.
    int iconHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlatformDescriptor m_descriptor;
    EntryFade *m_fade;
};

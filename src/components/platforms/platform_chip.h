#pragma once

#include "models/platform_catalogue.h"

#include <QAbstractButton>
#include <QPointer>

class EntryFade;
class QVariantAnimation;

// One platform of a family card: its mark and name in a rounded box that
// takes the family colour while selected and brightens while hovered.
class PlatformChip : public QAbstractButton
{
    Q_OBJECT

public:
    PlatformChip(const PlatformDescriptor &entry, QRgb familyColour, QWidget *parent = nullptr);

    const PlatformDescriptor &entry() const { return m_entry; }
    void setSelected(bool selected);
    bool selected() const { return m_entry.selected; }
    bool hovered() const { return m_hovered; }
    void setFade(EntryFade *fade);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void animateTo();

    PlatformDescriptor m_entry;
    QRgb m_familyColour;
    bool m_hovered = false;
    qreal m_selectedLevel = 0; // 0 not selected .. 1 selected, animated
    qreal m_hoverLevel = 0;
    QVariantAnimation *m_animation;
    QPointer<EntryFade> m_fade;
};

#pragma once

#include "models/platform_catalogue.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class EntryFade;
class PlatformChip;
class QVariantAnimation;

// One platform family: its mark, name and a dot on the first row, then one
// chip per platform, three to a row. The card is active while any of its
// platforms is selected.
class PlatformFamilyCard : public QWidget
{
    Q_OBJECT

public:
    // onToggle is called with the chip's platform id when a chip is pressed.
    PlatformFamilyCard(const PlatformDescriptor &family, const QList<PlatformDescriptor> &platforms,
                       std::function<void(PlatformChip *)> onToggle, QWidget *parent = nullptr);

    const PlatformDescriptor &family() const { return m_family; }
    bool active() const;
    const QList<PlatformChip *> &chips() const { return m_chips; }
    // Call after a chip's selection changed.
    void selectionChanged();
    void setFade(EntryFade *fade);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChips();

    PlatformDescriptor m_family;
    QList<PlatformChip *> m_chips;
    qreal m_activeLevel = 0;
    QVariantAnimation *m_activeAnimation;
    QPointer<EntryFade> m_fade;
};

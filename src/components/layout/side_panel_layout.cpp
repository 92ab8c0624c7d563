#include "components/layout/side_panel_layout.h"

#include <QHBoxLayout>

SidePanelLayout::SidePanelLayout(QWidget *main, QWidget *side, int sideWidth, QWidget *parent)
    : QWidget(parent)
    , m_main(main)
    , m_side(side)
    , m_sideWidth(sideWidth)
{
    setObjectName(QStringLiteral("sidePanelLayout"));
    m_side->setParent(this);
    m_main->setParent(this);
    // The panel keeps its width whatever the main area asks for; the main area takes the rest
    // and may shrink below its own hint rather than push the panel.
    m_side->setFixedWidth(sideWidth);
    m_side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_main->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_side);
    layout->addWidget(m_main, 1);
}

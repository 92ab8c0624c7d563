/*
 * Places the platform selector in a frameless area that fills the page and scrolls only
 * vertically.
 */
#include "screens/platforms/platforms_page.h"

#include "components/platforms/platform_selector.h"

#include <QScrollArea>
#include <QVBoxLayout>

PlatformsPage::PlatformsPage(QWidget *parent)
    : QWidget(parent)
    , m_selector(new PlatformSelector(&m_platformIds))
{
    setObjectName(QStringLiteral("PlatformsPage"));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("platforms_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The selector was made without a parent; it passes to content through the layout, and content
    // passes to the scroll area in setWidget().
    column->addWidget(m_selector);
    // The stretch takes the spare height, which keeps a short selector at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

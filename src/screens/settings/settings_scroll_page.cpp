/*
 * Wraps a content widget in a frameless scroll area that scrolls only vertically. The content sits
 * in a row inside a body widget with the page margins, and the scroll area takes ownership of that
 * body.
 */
#include "screens/settings/settings_scroll_page.h"

#include "components/style/app_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SettingsScrollPage::SettingsScrollPage(QWidget *content, QWidget *parent, int maxContentWidth)
    : QScrollArea(parent)
    , m_content(content)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Not a Tab stop of its own: it scrolls to the control that takes the keyboard.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("settings_body"));
    body->setAutoFillBackground(false);
    auto *row = new QHBoxLayout;
    // The content has the only stretch factor, so it takes the width up to its maximum; beyond
    // that the two side stretches share the rest and centre it.
    row->addStretch(0);
    content->setMaximumWidth(maxContentWidth);
    row->addWidget(content, 1);
    row->addStretch(0);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(style::spacing::page, style::spacing::page, style::spacing::page, style::spacing::page);
    column->addLayout(row);
    // Takes up spare height, so short content stays at the top.
    column->addStretch(1);
    setWidget(body);
}

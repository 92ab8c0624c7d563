/*
 * Lays out a bold title above a wrapping note; equal stretches above and below keep the pair
 * vertically centred. The labels and the layout belong to the page and are deleted with it.
 */
#include "app/placeholder_page.h"

#include "components/style/app_style.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &pageName, const QString &details, QWidget *parent)
    : QWidget(parent)
    , m_pageName(pageName)
{
    // Lets findChild and style sheet selectors reach the page by the name it stands for.
    setObjectName(pageName);
    auto *title = new QLabel(pageName, this);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(style::bodyFont(style::fontSize::family, QFont::Bold));
    auto *note = new QLabel(details.isEmpty() ? QStringLiteral("This page is on its way.") : details, this);
    note->setObjectName(QStringLiteral("placeholderDetails"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setFont(style::bodyFont(style::fontSize::body));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addStretch(1);
}

#include "app/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &pageName, const QString &details, QWidget *parent)
    : QWidget(parent)
    , m_pageName(pageName)
{
    setObjectName(pageName);
    auto *title = new QLabel(pageName, this);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    auto *note = new QLabel(details.isEmpty() ? QStringLiteral("This page is on its way.") : details, this);
    note->setObjectName(QStringLiteral("placeholderDetails"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addStretch(1);
}

#pragma once

#include <QWidget>

// Stands where a page of a later part of the application will go, and says
// which page that is.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    // pageName: the class of the page that goes here ("MatchesPage").
    explicit PlaceholderPage(const QString &pageName, const QString &details = {}, QWidget *parent = nullptr);

    QString pageName() const { return m_pageName; }

private:
    QString m_pageName;
};

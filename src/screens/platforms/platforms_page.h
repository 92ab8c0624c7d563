#pragma once

#include <QList>
#include <QWidget>

class PlatformSelector;

// "/platforms": the platform selector over a list of its own, new and empty
// each time the page is built. Nothing reads the list and there is nothing
// to save.
class PlatformsPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlatformsPage(QWidget *parent = nullptr);

    PlatformSelector *selector() const { return m_selector; }
    const QList<int> &platformIds() const { return m_platformIds; }

private:
    QList<int> m_platformIds;
    PlatformSelector *m_selector;
};

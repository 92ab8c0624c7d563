#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

// One choice out of a few, drawn as a row of joined segments with exactly one selected
// (the match lists' filter bar). Tab reaches the selected segment; the arrow keys, Home and
// End move the choice; Space and Enter choose the focused segment. A screen reader finds a
// named group of checkable buttons, the selected one checked.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    // New segments; the current index is kept when it still exists, else the first.
    void setSegments(const QStringList &labels);
    // A new label in place (a change of language).
    void setSegmentText(int index, const QString &label);
    int count() const;
    QAbstractButton *segment(int index) const;

    int currentIndex() const { return m_current; }
    // Shows index as chosen, without activated (the holder's state coming back).
    void setCurrentIndex(int index);

signals:
    // The user chose index (mouse or keyboard); the control shows it at once.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(int index, bool byUser);
    void updateSegments();

    QHBoxLayout *m_row;
    QButtonGroup *m_group;
    int m_current = -1;
};

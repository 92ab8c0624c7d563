#pragma once

#include <QStringList>
#include <QWidget>

class PlainText;
class QVBoxLayout;

// Beside the bug report form: tips for a good report and the privacy note.
class ReportTipsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ReportTipsPanel(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QStringList &tips, const QString &privacyNote);
    QStringList tips() const;

private:
    PlainText *m_title;
    QList<PlainText *> m_tips;
    PlainText *m_privacy;
    QVBoxLayout *m_tipsLayout;
};

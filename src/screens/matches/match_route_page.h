#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class Spinner;

// The page of the route "/match/:id": reads the stored sign-in token first and shows a
// spinner meanwhile; with a token the match page takes its place, without one the spinner
// stays, and a failed read shows "Error loading match".
class MatchRoutePage : public QWidget
{
    Q_OBJECT

public:
    using TokenRead = std::function<QCoro::Task<std::optional<QString>>()>;
    using PageBuilder = std::function<QWidget *()>;

    MatchRoutePage(TokenRead readToken, PageBuilder buildPage, QWidget *parent = nullptr);

    enum class View { spinner, error, page };
    View view() const { return m_view; }
    // The match page, once the token is read.
    QWidget *page() const { return m_page; }
    QLabel *errorText() const { return m_error; }

private:
    QCoro::Task<> start(TokenRead readToken);
    void retranslate();

    PageBuilder m_buildPage;
    QStackedLayout *m_stack;
    Spinner *m_spinner;
    QLabel *m_error;
    QPointer<QWidget> m_page;
    View m_view = View::spinner;
};

#pragma once

#include "database/tables/match_table.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class MatchDetailsColumn;
class NetworkImageCache;
class QLabel;
class QStackedLayout;
class Spinner;

// The owner's "Details" tab: the match's details with the owner's card, whose row is read
// once from the store (fetched when missing or stale); a spinner meanwhile, "Error loading
// match" when that fails.
class MatchInfoTab : public QWidget
{
    Q_OBJECT

public:
    enum class View { spinner, error, details };

    MatchInfoTab(const MatchData &match, std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    void setMatch(const MatchData &match);
    View view() const { return m_view; }
    MatchDetailsColumn *details() const { return m_details; }

    void retranslate();

private:
    QCoro::Task<> loadOwner(QString ownerId);

    QStackedLayout *m_stack;
    Spinner *m_spinner;
    QLabel *m_error;
    MatchDetailsColumn *m_details;
    View m_view = View::spinner;
};

#pragma once
// While a TQuietErrors of a session lives, a failed statement of its data
// connection skips the error window of the database kind: the caller, who
// tolerates the failure (a deletion that references may refuse), gets the
// error and decides what to report. The previous state comes back on every
// way out of the scope.
class TSQLSession;

bool IsQuietErrors(const TSQLSession *Session);

class TQuietErrors
{
public:
    explicit TQuietErrors(TSQLSession *Session);
    ~TQuietErrors();
    TQuietErrors(const TQuietErrors &) = delete;
    TQuietErrors &operator=(const TQuietErrors &) = delete;

private:
    TSQLSession *m_session;
    bool m_was;
};

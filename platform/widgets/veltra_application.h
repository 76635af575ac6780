#pragma once
// The application object of the window program (and of the window tests): an
// exception that leaves an event handler ends here instead of ending the
// program. A silent abort shows nothing; a user error shows its message and
// the program goes on; anything else is a programming error: logged, and
// shown once.
#include <QApplication>
#include <QSet>
#include <QString>

class TVeltraApplication : public QApplication
{
public:
    TVeltraApplication(int &argc, char **argv);

    bool notify(QObject *Receiver, QEvent *Event) override;

private:
    void showError(const QString &Text);

    // A message box runs its own event loop: what fails while one is up is
    // only logged, so a failing paint or timer cannot stack boxes.
    bool m_showing = false;
    QSet<QString> m_shownProgrammingErrors;
};

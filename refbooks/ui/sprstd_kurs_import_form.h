#pragma once
// "Импорт курсов": a bulletin file read and imported into the rates.
#include "sprstd_kurs_import.h"
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFormKursImport : public QDialog
{
    Q_OBJECT
public:
    TFormKursImport(QWidget *Parent, TDMSession *Session, int KursTypeKod);
    ~TFormKursImport() override;

    // The file dialog, then the file read and its date taken.
    void OpenFile();
    // The import of the chosen layout (F9).
    void RunImportExecute();

    QComboBox *ComboBoxFun;
    QLineEdit *EdFile, *EdDate, *edKod;
    QToolButton *btFile, *btKod;
    QPushButton *RunImport;
    QCheckBox *cbAddNew;
    QPlainTextEdit *Memo;

protected:
    // The user's layout and rate-type code come back on showing and are kept on closing.
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    // Enter moves on to the next field, and presses a button that has the focus.
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void dropText();
    TDMSession *m_session;
    std::unique_ptr<TKursImport> m_import;
    bool m_restored = false;
};

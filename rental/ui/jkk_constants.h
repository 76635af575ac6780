#pragma once
// "Константы" of the rental module (8010): the extra service of the rent
// contracts, the common constant JKK_RABOTY. A chosen or typed service is
// written at once; the save command has nothing left to write.
#include "form_base_constants.h"

class QLineEdit;
class QToolButton;

class TFormJkkConstants : public TFormBaseConstants
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkConstants)
public:
    TFormJkkConstants(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 8010; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void LoadConstants(TDMSession *Session) override;
    void SaveConstants(TDMSession *Session) override {}

    // The services book as a chooser by ID, the current service preselected.
    void edpRabotyButtonClick();
    // Leaving the edit after typing: empty stores 0, a service's code its
    // identifier; an unknown text keeps the focus and stores nothing.
    void edpRabotyValidate();

    QLineEdit *edpRaboty;
    QToolButton *btRaboty;

private:
    void write(TObjectID ID);
    void showName();
    bool m_typed = false;
};

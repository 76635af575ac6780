#pragma once
// "Настройки пользователя": the logged-in user's work period and date, the
// organisation group, the folder of form settings and the font size.
#include "form_base_constants.h"

class QLineEdit;
class TRefConstantEdit;

class TFormConstantsBso : public TFormBaseConstants
{
    Q_OBJECT
    VELTRA_FORM(TFormConstantsBso)
public:
    TFormConstantsBso(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6050; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }

    void LoadConstants(TDMSession *Session) override;
    void SaveConstants(TDMSession *Session) override;

    QLineEdit *edpWPeriodBegin, *edpWPeriodEnd, *edpDateWork, *edpReportsFolder, *edDefaultFont;
    TRefConstantEdit *edpMol, *edpPdr;

protected:
    void FormShow() override;
};

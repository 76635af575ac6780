/*
 * Runs a modal one-line input dialog and returns both the edited text, through a reference, and
 * the modal result.
 */
#include "form_base_parameter.h"
#include "conventions.h"
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormBaseParameter::TFormBaseParameter(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Введите параметр"));
    auto *lay = new QVBoxLayout(ClientArea);
    edParam = new QLineEdit(ClientArea);
    edParam->setObjectName(QStringLiteral("edParam"));
    lay->addWidget(edParam);
    btnOk->setDefault(true);
    resize(320, 100);
}

int TFormBaseParameter::InputParameter(const QString &Caption, QString &Value, bool IsPassword, bool IsNumber)
{
    TFormBaseParameter dlg(ApplicationMainWindow(), TempForCaption);
    if (IsPassword)
        dlg.edParam->setEchoMode(QLineEdit::Password);
    dlg.edParam->setText(Value);
    dlg.setWindowTitle(Caption);
    const int result = dlg.exec();
    QString text = dlg.edParam->text();
    if (IsNumber) {
        const QChar sep = FormatSettings().DecimalSeparator;
        // Both signs are mapped, so with a comma as separator "1.5" and "1,5" both come back as
        // "1,5". The text is not checked to be a number.
        text.replace(QLatin1Char('.'), sep).replace(QLatin1Char(','), sep);
    }
    Value = text;
    return result;
}

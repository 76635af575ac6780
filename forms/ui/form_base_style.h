#pragma once
// "Настройка стилей": the visual style of the program's windows, stored in
// the common constant STYLE_CONTROLLER. The main window opens it modally.
#include "form_base.h"

class QComboBox;
class QPushButton;

class TFormStyleConroller : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormStyleConroller)
public:
    TFormStyleConroller(QWidget *AOwner, const QString &Section);

    // Stores the chosen style and closes the window with OK.
    void BitBtn1Click();

    QComboBox *cbStyleController;
    QPushButton *BitBtn1, *BitBtn2;
};

// Shows the window modally; true when a style was stored.
bool ExecStyleController();

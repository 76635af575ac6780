// A run-time module as the program loads them: its entry registers a window class.
#include "form_base.h"

class TFormPluginWindow : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormPluginWindow)
public:
    TFormPluginWindow(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
    static int GetTreeNum() { return 7701; }
};

extern "C" Q_DECL_EXPORT void veltraModuleInit()
{
    RegisterFormClass(TFormClassOf<TFormPluginWindow>(), QStringLiteral("Окно модуля"));
}

#include "test_plugin.moc"

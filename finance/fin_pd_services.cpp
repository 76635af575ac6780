/*
 * Validates a priced service, stopping the caller only by exception.
 */
#include "fin_pd_services.h"
#include "ui_service.h"
#include "veltra_error.h"

void TpdScsSpUslugi::Check()
{
    if (!Kod().isEmpty() && NsiMapper()->KodExists(Kod(), GetID()))
        ShowTrayBalloon(QStringLiteral("Внимание"), QStringLiteral("Код не уникален."), BalloonKind::Warning);
    // A negative price needs a currency too; only zero passes without one.
    if (PSum() != 0 && CurrencyId() == 0)
        throw EVeltraError(QStringLiteral("Укажите валюту услуги"));
}

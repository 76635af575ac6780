/*
 * Builds the edit cards for a bank, a building, a city and a currency, and guards what they save.
 * Each constructor creates the controls and binds them to named properties of the edited record;
 * the small helpers at the top do the repetitive part. InitDialog, where a card has one, runs the
 * base version first, then hides administrator-only fields and fills in values passed by the
 * opener. Checks run before anything is written: the bank card refuses in CheckBeforeSave with a
 * message, while the building and currency cards throw from Save. Writing itself ends in the
 * shared TFormStdBookDlg::Save.
 */
#include "sprstd_std_book_dlgs.h"
#include "sprstd_dlg_fields.h"
#include "form_services_ui.h"
#include "qdl_controls.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_building.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Captions hold Cyrillic, so they must be decoded as UTF-8; property names go through
// QLatin1String instead and therefore have to stay plain ASCII.
QString S(const char *Text) { return QString::fromUtf8(Text); }

// E appears only in the return type, so callers have to name the control class explicitly, as in
// field<TqdlDBMemo>(...).
template <class E> E *field(TFormBaseDB *Dlg, QFormLayout *Form, const char *Name, const char *Caption, const char *Field)
{
    return AddBoundField<E>(Dlg, Form, Name, S(Caption), QLatin1String(Field));
}

TqdlDBEdit *edit(TFormBaseDB *Dlg, QFormLayout *Form, const char *Name, const char *Caption, const char *Field)
{
    return field<TqdlDBEdit>(Dlg, Form, Name, Caption, Field);
}

// Field is the property the control is bound to, IDField the identifier property behind it, and
// Book the number of the list to choose from. For the bank's city these are City.Name, CityId and
// 6028.
TqdlDBButtonEdit *chooser(TFormBaseDB *Dlg, QFormLayout *Form, const char *Name, const char *Caption, const char *Field,
                          const char *IDField, int Book)
{
    auto *e = field<TqdlDBButtonEdit>(Dlg, Form, Name, Caption, Field);
    e->SelectFieldID = QLatin1String(IDField);
    e->SelectTreeNum = Book;
    return e;
}

// The box is created without a parent; addWidget gives it one, provided Into is already installed
// on a widget. The returned layout belongs to the box, so rows added to it appear inside the
// frame.
QFormLayout *group(QLayout *Into, const char *Caption)
{
    auto *box = new QGroupBox(S(Caption));
    Into->addWidget(box);
    return new QFormLayout(box);
}

// A lookup of a referenced record: IDField holds it, NameField names it
// until the whole list is read.
TqdlDBLookupEdit *lookup(TFormBaseDB *Dlg, QFormLayout *Form, const char *Name, const char *Caption,
                         const char *IDField, const char *NameField)
{
    // Unlike chooser, the control is bound to the identifier itself; the readable name is only
    // supplementary.
    auto *e = field<TqdlDBLookupEdit>(Dlg, Form, Name, Caption, IDField);
    e->DataFieldName = QLatin1String(NameField);
    return e;
}

// Page tabs whose captions sit 3 points in from the tab's left and top edges.
class TCaptionTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    // Draws the shape and the text separately, because the style's complete tab element would
    // place the caption by its own rules. Only the left and top edges of the text area move: a tab
    // at (0, 0) sized 80 by 24 gets its text from (3, 3), with the right and bottom edges
    // unchanged. Nothing but shape and text is painted, so an icon set on a tab would not show.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            p.drawControl(QStyle::CE_TabBarTabShape, opt);
            p.drawText(tabRect(i).adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
        }
    }
};

// The subclass exists because setTabBar is protected in QTabWidget. Qt requires the replacement
// bar to be set before any page is added, which doing it in the constructor guarantees.
class TCaptionTabs : public QTabWidget
{
public:
    explicit TCaptionTabs(QWidget *Parent) : QTabWidget(Parent) { setTabBar(new TCaptionTabBar(this)); }
};

// Either right is enough: administrator in general, or administrator of the tree this dialog
// belongs to.
bool admin(TFormBaseDB *Dlg) { return IsAdministrator() || IsTreeAdmin(Dlg->Tree); }

} // namespace

// Runs the base save, then saves the record held in the edit parameters, unless there is none or
// the card is only being viewed. The result is true in every case that returns, so the derived
// cards report a refused value by throwing before they call this.
bool TFormStdBookDlg::Save()
{
    TFormBaseDB::Save();
    if (TParamsEdit *p = EditParams(); p && p->Object && GetEditMode() != emView)
        p->Object->Save();
    return true;
}

// ---- bank

TFormBankDlg::TFormBankDlg(QWidget *AOwner, const QString &Section) : TFormStdBookDlg(AOwner, Section)
{
    setWindowTitle(S("Карточка банка"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *top = new QFormLayout;
    lay->addLayout(top);
    edShortName = edit(this, top, "edShortName", "Краткое наименование", "ShortName");
    Pages = new TCaptionTabs(ClientArea);
    lay->addWidget(Pages, 1);

    auto *ru = new QWidget(Pages);
    Pages->addTab(ru, S("Реквизиты по русски"));
    auto *ruForm = new QFormLayout(ru);
    edName = edit(this, ruForm, "edName", "Название", "Name");
    edCity = chooser(this, ruForm, "edCity", "Город", "City.Name", "CityId", 6028);
    edCountry = edit(this, ruForm, "edCountry", "Страна", "Country.Name");
    // The name belongs to the referenced country, not to the bank, so it is only displayed here.
    edCountry->SetReadOnly(true);
    edAdress = edit(this, ruForm, "edAdress", "Адрес", "Adress");
    edKod = edit(this, ruForm, "edKod", "Код", "Kod");
    // Built by hand rather than through field, since the caption is the check box's own text and
    // the form row's label stays empty.
    cbKorr = new TqdlDBCheckEdit(ClientArea);
    cbKorr->setObjectName(QStringLiteral("cbKorr"));
    cbKorr->setText(S("Является корреспондентом"));
    cbKorr->setToolTip(S("Является банком-корреспондентом"));
    ruForm->addRow(QString(), cbKorr);
    Bind(cbKorr, QStringLiteral("IsKorrBank"));

    auto *lat = new QWidget(Pages);
    Pages->addTab(lat, S("Реквизиты на латинице"));
    auto *latForm = new QFormLayout(lat);
    edNameEng = edit(this, latForm, "edNameEng", "Name", "NameEng");
    edCityLat = edit(this, latForm, "edCityLat", "City", "City.NameLat");
    edCountryLat = edit(this, latForm, "edCountryLat", "Country", "Country.NameLat");
    // City and country on this page are read through the bank's references; the city is changed
    // with the chooser on the first page.
    edCityLat->SetReadOnly(true);
    edCountryLat->SetReadOnly(true);
    edAdressEng = edit(this, latForm, "edAdressEng", "Adress", "AdressEng");
    edSwift = edit(this, latForm, "edSwift", "SWIFT", "Swift");
    TypeInUpperCase(edSwift);
    resize(520, 380);
}

// ---- building

TFormBuildingDlg::TFormBuildingDlg(QWidget *AOwner, const QString &Section) : TFormStdBookDlg(AOwner, Section)
{
    setWindowTitle(S("Отель"));
    auto *lay = new QVBoxLayout(ClientArea);
    QFormLayout *hotel = group(lay, "Отель");
    edName = edit(this, hotel, "edName", "Название", "Name");
    edCountry = lookup(this, hotel, "edCountry", "Страна", "CountryID", "Country.Name");
    edCity = lookup(this, hotel, "edCity", "Город/курорт", "CityID", "City.Name");
    // The callback looks EditObject up on each call instead of capturing a record, as the
    // constructor runs before the dialog is initialised. It answers 0 when the edited object is
    // not a building.
    m_places = new TCountryCityLookups(edCountry, edCity, [this] {
        auto *b = qobject_cast<TpdBuilding *>(EditObject);
        return b ? qint64(b->CountryID()) : qint64(0);
    });
    edAdress = edit(this, hotel, "edAdress", "Адрес", "Adress");

    QFormLayout *about = group(lay, "Описание");
    edFloor = edit(this, about, "edFloor", "Этажей", "Floor");
    // The category comes from a reference table shared by several kinds of entries; without the
    // filter on table_name, entries that are not hotel types would be offered too.
    cbCategory = new TqdlDBNsiEdit(ClientArea);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->SelectPDClass = QStringLiteral("TpdFormBaseNsi");
    cbCategory->SelectFieldName = QStringLiteral("name");
    cbCategory->SelectFieldID = QStringLiteral("BaseNsiHotelTypeID");
    cbCategory->SelectFilter = QStringLiteral("table_name = 'HOTEL_TYPE'");
    about->addRow(S("Категория"), cbCategory);
    edInfoUrl = edit(this, about, "edInfoUrl", "Ссылка", "InfoUrl");
    edInfo = field<TqdlDBMemo>(this, about, "edInfo", "Описание", "Info");

    QFormLayout *places = group(lay, "Размещение");
    edInfo1 = edit(this, places, "edInfo1", "INF", "Info1");
    edInfo2 = edit(this, places, "edInfo2", "CHD", "Info2");
    edInfo3 = edit(this, places, "edInfo3", "CHD", "Info3");
    edInfo4 = edit(this, places, "edInfo4", "CHD3", "Info4");
    edInfo5 = edit(this, places, "edInfo5", "CHD4", "Info5");
    edLink = chooser(this, places, "edLink", "LinkID", "LinkID", "LinkID", 6067);
    // The form layout creates the label itself, so it is fetched back here; InitDialog needs it to
    // hide the caption together with the field.
    lbLink = qobject_cast<QLabel *>(places->labelForField(edLink));
    resize(520, 620);
}

void TFormBuildingDlg::InitDialog()
{
    TFormStdBookDlg::InitDialog();
    const bool shown = admin(this);
    edLink->setVisible(shown);
    if (lbLink)
        lbLink->setVisible(shown);
    auto *b = qobject_cast<TpdBuilding *>(EditObject);
    if (!b)
        return;
    // The opener's parameter is taken as a city identifier; a missing or non-numeric value
    // converts to 0 and is ignored. It applies only to a new building, so an existing one keeps
    // its city.
    const qint64 city = GetParamValue().toLongLong();
    if (GetEditMode() == emInsert && city != 0)
        b->SetCityID(city);
    // The city decides the country, for existing buildings as well: with city 15 belonging to
    // country 3, CountryID becomes 3 whatever it was. A building without a city keeps the country
    // it has.
    if (b->CityID() != 0)
        b->SetCountryID(b->City()->CountryID());
    // The setters above changed the record directly, so the controls have to be refreshed to show
    // it. The country must be settled before Setup, because the callback given to m_places reads
    // it.
    Binder->Refresh();
    m_places->Setup();
}

// The check precedes the base call, so a refused building is not written. Trimming serves the test
// only: a name of spaces is refused, but an accepted name is stored as typed.
bool TFormBuildingDlg::Save()
{
    auto *b = qobject_cast<TpdBuilding *>(EditObject);
    if (b && GetEditMode() != emView && b->Name().trimmed().isEmpty())
        throw EVeltraError(S("Укажите название"));
    return TFormStdBookDlg::Save();
}

// ---- city

TFormCityDlg::TFormCityDlg(QWidget *AOwner, const QString &Section) : TFormStdBookDlg(AOwner, Section)
{
    setWindowTitle(S("Город"));
    auto *form = new QFormLayout(ClientArea);
    edCodeSim = edit(this, form, "edCodeSim", "Код симв.*", "CodeSim");
    edCodeSim->setToolTip(S("Вводятся только латинские прописные символы"));
    edCodeSim->setMaxLength(3);
    // Lower-case letters pass the validator because TypeInUpperCase handles the case; digits and
    // Cyrillic are rejected. The asterisk also lets the field be empty.
    edCodeSim->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]*")), edCodeSim));
    TypeInUpperCase(edCodeSim);
    edCountry = lookup(this, form, "edCountry", "Страна", "CountryID", "Country.Name");
    edName = edit(this, form, "edName", "Название", "Name");
    edNameLat = edit(this, form, "edNameLat", "Межународное название", "NameLat");
    edID = edit(this, form, "edID", "ID", "ID");
    edLinkID = edit(this, form, "edLinkID", "Link ID", "LinkID");
    edID->SetReadOnly(true);
    lbID = qobject_cast<QLabel *>(form->labelForField(edID));
    lbLinkID = qobject_cast<QLabel *>(form->labelForField(edLinkID));
    resize(440, 240);
}

void TFormCityDlg::InitDialog()
{
    TFormStdBookDlg::InitDialog();
    const bool shown = admin(this);
    // The two labels come from qobject_cast and may be null, hence the test inside the loop.
    for (QWidget *w : std::initializer_list<QWidget *>{edID, edLinkID, lbID, lbLinkID})
        if (w)
            w->setVisible(shown);
    auto *c = qobject_cast<TpdCity *>(EditObject);
    const qint64 country = GetParamValue().toLongLong();
    // Only a new city takes the opener's country, and only then is a refresh needed, as nothing
    // else here alters the record.
    if (c && GetEditMode() == emInsert && country != 0) {
        c->SetCountryID(country);
        Binder->Refresh();
    }
    SetupCountryLookup(edCountry);
}

// Returning false stops the save after the message, and the focus goes to the field to be filled.
// The check does not depend on the edit mode; an object that is not a bank goes straight to the
// base check.
bool TFormBankDlg::CheckBeforeSave()
{
    auto *b = qobject_cast<TpdBanks *>(EditObject);
    if (b && b->Name().trimmed().isEmpty()) {
        Ui().message(S("Укажите название банка"), UiMessageKind::Error);
        edName->setFocus();
        return false;
    }
    return TFormStdBookDlg::CheckBeforeSave();
}

// ---- currency

TFormCurrencyDlg::TFormCurrencyDlg(QWidget *AOwner, const QString &Section) : TFormStdBookDlg(AOwner, Section)
{
    setWindowTitle(S("Валюты-(редактирование)"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *top = new QFormLayout;
    lay->addLayout(top);
    edKodDigital = edit(this, top, "edKodDigital", "Код цифр.", "KodDigital");
    // Takes up to three digits: 840 fits, 8400 does not, and an empty field is allowed.
    edKodDigital->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edKodDigital));
    edKod = edit(this, top, "edKod", "Код(ISO)", "Kod");
    edKod->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]*")), edKod));
    TypeInUpperCase(edKod);
    edName = edit(this, top, "edName", "Наименование", "Name");

    // The word forms: a row per number, the unit and its hundredth side by side.
    auto *words = new QGroupBox(S("Прописью"), ClientArea);
    lay->addWidget(words);
    auto *grid = new QGridLayout(words);
    grid->addWidget(new QLabel(S("Ед.")), 0, 1);
    grid->addWidget(new QLabel(S("1/100")), 0, 2);
    // Each row holds the addresses of two member pointers, so the loop below can both create the
    // controls and set the members. Russian nouns change form after 1, 3 and 5 (рубль, рубля,
    // рублей), hence a row for each.
    const std::tuple<const char *, TqdlDBEdit **, const char *, TqdlDBEdit **, const char *> rows[] = {
        {"1...", &edInword1, "Inword1", &edInword1_100, "Inword1_100"},
        {"3...", &edInword3, "Inword3", &edInword3_100, "Inword3_100"},
        {"5...", &edInword5, "Inword5", &edInword5_100, "Inword5_100"},
        {"Сумма в...", &edInwordSum, "InwordSum", &edInwordSum_100, "InwordSum_100"}};
    // Row 0 is taken by the column headings.
    int r = 1;
    for (auto [caption, unit, unitField, hundredth, hundredthField] : rows) {
        grid->addWidget(new QLabel(S(caption)), r, 0);
        // The tuples are copied, but e still points at the dialog's member, so the assignment
        // reaches it. For the first row this yields edInword1 in column 1 and edInword1_100 in
        // column 2, each bound to the property of the same name without "ed".
        for (auto [e, f, col] : {std::tuple{unit, unitField, 1}, std::tuple{hundredth, hundredthField, 2}}) {
            *e = new TqdlDBEdit(words);
            (*e)->setObjectName(QStringLiteral("ed") + QLatin1String(f));
            grid->addWidget(*e, r, col);
            Bind(*e, QLatin1String(f));
        }
        ++r;
    }

    auto *roundTo = new QHBoxLayout;
    lay->addLayout(roundTo);
    roundTo->addWidget(new QLabel(S("Округлять до")));
    edRoundTo = new TqdlDBEdit(ClientArea);
    edRoundTo->setObjectName(QStringLiteral("edRoundTo"));
    Bind(edRoundTo, QStringLiteral("RoundTo"));
    roundTo->addWidget(edRoundTo);
    roundTo->addWidget(new QLabel(S("знаков после запятой")));

    auto *bySum = new QGroupBox(S("Округлять по сумме"), ClientArea);
    lay->addWidget(bySum);
    auto *sumGrid = new QGridLayout(bySum);
    const std::tuple<TqdlDBEdit **, const char *, const char *> steps[] = {
        {&edRoundD1, "RoundD1", "ед. если  меньше"}, {&edRoundD2, "RoundD2", "ед. если больше"}};
    // The counter starts again because this is a separate grid without a heading row.
    r = 0;
    for (auto [e, f, after] : steps) {
        sumGrid->addWidget(new QLabel(S("до")), r, 0);
        *e = new TqdlDBEdit(bySum);
        (*e)->setObjectName(QStringLiteral("ed") + QLatin1String(f));
        Bind(*e, QLatin1String(f));
        sumGrid->addWidget(*e, r, 1);
        sumGrid->addWidget(new QLabel(S(after)), r, 2);
        ++r;
    }
    edRoundBound = new TqdlDBEdit(bySum);
    edRoundBound->setObjectName(QStringLiteral("edRoundBound"));
    Bind(edRoundBound, QStringLiteral("RoundBound"));
    // The bound spans both rows since the two captions share it. With RoundD1 = 1, RoundD2 = 10
    // and a bound of 100, the group reads: to 1 unit if less than 100, to 10 units if more.
    sumGrid->addWidget(edRoundBound, 0, 3, 2, 1);

    auto *rest = new QFormLayout;
    lay->addLayout(rest);
    cbToBase = new TqdlDBCheckEdit(ClientArea);
    cbToBase->setObjectName(QStringLiteral("cbToBase"));
    cbToBase->setText(S("Пересчёт в баз."));
    Bind(cbToBase, QStringLiteral("ToBase"));
    rest->addRow(QString(), cbToBase);
    cbIsModel = new TqdlDBCheckEdit(ClientArea);
    cbIsModel->setObjectName(QStringLiteral("cbIsModel"));
    cbIsModel->setText(S("Добавить в шаблон"));
    Bind(cbIsModel, QStringLiteral("IsModel"));
    rest->addRow(QString(), cbIsModel);
    edKoef = edit(this, rest, "edKoef", "Коэффициент", "Koef");
    edLinkID = edit(this, rest, "edLinkID", "Ссылка", "LinkID");
    lbLinkID = qobject_cast<QLabel *>(rest->labelForField(edLinkID));
    resize(460, 520);
}

void TFormCurrencyDlg::InitDialog()
{
    TFormStdBookDlg::InitDialog();
    const bool shown = admin(this);
    edLinkID->setVisible(shown);
    if (lbLinkID)
        lbLinkID->setVisible(shown);
}

// A viewed card skips the checks. Otherwise the blank tests come first, so the duplicate search is
// never made for an empty code, and any refusal throws before the record is written.
bool TFormCurrencyDlg::Save()
{
    auto *c = qobject_cast<TpdCurrency *>(EditObject);
    if (c && GetEditMode() != emView) {
        if (c->Kod().trimmed().isEmpty())
            throw EVeltraError(S("Укажите код валюты (ISO)"));
        if (c->Name().trimmed().isEmpty())
            throw EVeltraError(S("Укажите наименование валюты"));
        // The record's own identifier is passed along so that it does not count as its own
        // duplicate: saving USD again under the same identifier is allowed, while a second
        // currency with that code is refused.
        if (TpdCurrency::KodExists(GetSession(), c->Kod(), c->GetID()))
            throw EVeltraError(S("Валюта %1 уже содержится в справочнике").arg(c->Kod()));
    }
    return TFormStdBookDlg::Save();
}

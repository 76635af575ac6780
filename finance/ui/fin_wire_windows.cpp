/*
 * Extends the chart of accounts with five analytic positions and supplies the dictionary they are
 * chosen from. A button in a position column opens that dictionary in list mode 1 and writes the
 * chosen ID into the row's matching ID field. The dictionary turns its list mode and mode value
 * into a named script with bound parameters, or into the ordinary filter list when the mode is
 * none of its own. Both windows adjust what is visible when shown, depending on whether the user
 * administers the tree.
 */
#include "fin_wire_windows.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_script_lists.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_small_lists.h"
#include <QKeyEvent>
#include "sys_functions.h"
#include <QApplication>
#include <QStyle>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Names and Values are matched by position, so both lists must have the same length and order. The
// caller receives a list of TpdWireNsi objects.
TPDList *wireScript(TDMSession *Session, const char *Name, const QStringList &Names, const QVariantList &Values)
{
    return CreateListByBoundScript(&TpdWireNsiList::staticMetaObject, Session, &TpdWireNsi::staticMetaObject, S(Name),
                                   Names, Values);
}
} // namespace

TFormWireBalanceArticle::TFormWireBalanceArticle(QWidget *AOwner, const QString &Section)
    : TFormBalanceArticle(AOwner, Section)
{
    setWindowTitle(S("План счетов для проводок"));
    GridColumnSet *cols = Grid->columns();
    cols->setCaption(cols->indexOfField(S("ShortName")), S("Краткое навание"));
    // The five positions: each chooses a dimension of the dictionary's list mode 1.
    for (int i = 1; i <= 5; ++i) {
        // Each position needs two dataset fields but only one column. For i = 3 the grid shows
        // An3.Name, while An3ID holds the choice and is reached by name from the handlers below.
        GridColumn c = BookColumn("", "", 100, true);
        c.name = c.fieldName = QStringLiteral("An%1.Name").arg(i);
        c.caption = QStringLiteral("Аналитика %1").arg(i);
        c.editorKind = GridEditorKind::Button;
        cols->addColumn(c);
        FDataset->AddField(c.fieldName, FieldType::String);
        FDataset->AddField(QStringLiteral("An%1ID").arg(i), FieldType::LargeInt);
    }
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        const int n = position(Column);
        if (n == 0 || ReadOnly() || !FDataset->CurrentObject())
            return;
        const QString id = QStringLiteral("An%1ID").arg(n);
        // The current ID goes in as the starting value and comes back replaced by the chosen one.
        // 1249 is the tree number of TFormWireNSIDict and 1 its list of dimensions. If nothing is
        // chosen, the row does not even enter edit mode.
        QVariant value = FDataset->CurrentObject()->property(id.toLatin1().constData());
        RunGuarded([&] {
            if (!ChooseFromRefBook(S("ID"), value, 1249, 1))
                return;
            if (!FDataset->Editing())
                FDataset->Edit();
            FDataset->FieldByName(id)->SetValue(QVariant::fromValue<qint64>(value.toLongLong()));
        });
    });
    // Backspace and Delete on a position of an edited row clear it, and go no further.
    const auto keys = OnKeyDown;
    OnKeyDown = [this, keys](QKeyEvent *Event) {
        const bool clearing = Event->key() == Qt::Key_Delete || Event->key() == Qt::Key_Backspace;
        if (clearing && FDataset->Editing()) {
            if (const int n = position(Grid->focusedColumn()))
                FDataset->FieldByName(QStringLiteral("An%1ID").arg(n))->SetValue(QVariant::fromValue<qint64>(0));
            return true;
        }
        // Keys not consumed above go to the handler that was installed before this one; without
        // one, false reports the key as unhandled.
        return keys ? keys(Event) : false;
    };
    // Bands in order "Счет", "Описание", "Аналитика", "Дооценка", "Прочее", "Аналитики";
    // "Аналитика" and "Прочее" hidden.
    const int other = 2;
    GridBand hidden;
    hidden.caption = S("Аналитика");
    hidden.visible = false;
    cols->addBand(hidden);
    GridBand shown;
    shown.caption = S("Аналитики");
    // The index returned here is what the loop below gives to the five position columns, so the
    // band has to be added first.
    const int band = cols->addBand(shown);
    cols->editBand(other).visible = false;
    for (int i = 0; i < cols->count(); ++i)
        if (cols->at(i).fieldName.startsWith(QLatin1String("An")) && cols->at(i).fieldName.endsWith(QLatin1String(".Name")))
            cols->edit(i).bandIndex = band;
    cols->changed();
}

int TFormWireBalanceArticle::position(int Column) const
{
    if (Column < 0 || Column >= Grid->columns()->count())
        return 0;
    const QString f = Grid->columns()->at(Column).fieldName;
    // "An3.Name" has eight characters and the one at index 2 is the digit, so it gives 3. A longer
    // name such as "An12.Name" gives 0, as does a character that is no digit. Callers treat 0 as
    // "not a position".
    if (f.size() == 8 && f.startsWith(QLatin1String("An")) && f.endsWith(QLatin1String(".Name")))
        return f.mid(2, 1).toInt();
    return 0;
}

void TFormWireBalanceArticle::FormShow()
{
    TFormBalanceArticle::FormShow();
    // As an MDI child the window keeps the bands set up by the constructor; the loop below, which
    // starts at 1, never touches the first band.
    if (IsMDIChild())
        return;
    const bool admin = IsTreeAdmin(Tree);
    GridColumnSet *cols = Grid->columns();
    for (int b = 1; b < cols->bandCount(); ++b)
        if (cols->band(b).caption != QLatin1String("Аналитика") && cols->band(b).caption != QLatin1String("Прочее"))
            cols->editBand(b).visible = admin;
    cols->changed(false);
}

TFormWireNSIDict::TFormWireNSIDict(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(S("Справочник аналитик бухгалтерского учета"));
    new TSmallBook(this, {{"Name", "Название", 200},
                          {"Kod", "Код", 80},
                          {"IsLinked", "Удалена", 60, true},
                          {"NotActive", "Закрыта", 60},
                          {"Owner", "Владелец", 80, true},
                          {"ChangeTime", "Время изменения", 110, true}});
    GridColumnSet *cols = Grid->columns();
    QList<QIcon> images = Grid->images();
    // Index 1 must exist before it is assigned, so a shorter image list is padded with empty
    // icons; images already there, apart from that one, are kept. The value 1 in the two flag
    // columns is drawn with this image.
    while (images.size() < 2)
        images << QIcon();
    images[1] = QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton);
    Grid->setImages(images);
    for (const char *f : {"IsLinked", "NotActive"}) {
        GridColumn &c = cols->edit(cols->indexOfField(S(f)));
        c.editorKind = GridEditorKind::Image;
        c.imageItems = {GridImageItem{1, 1, QString()}, GridImageItem{0, -1, QString()}};
    }
    cols->changed();
    // These two fields are loaded with each row but have no column in the grid.
    FDataset->AddField(S("ParentId"), FieldType::LargeInt);
    FDataset->AddField(S("Info"), FieldType::String);
    resize(640, 420);
}

void TFormWireNSIDict::FormShow()
{
    TFormBaseEQGrid::FormShow();
    const bool admin = IsTreeAdmin(Tree);
    GridColumnSet *cols = Grid->columns();
    // Unlike the chart above, this applies to an MDI child too.
    for (const char *f : {"Owner", "ChangeTime"})
        cols->setVisible(cols->indexOfField(S(f)), admin);
}

void TFormWireNSIDict::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    // Modes 2 and 5 take a list, modes 3 and 4 a bare number. With no parameters, or a list that
    // is too short, the missing items turn into 0 and an empty string rather than failing.
    const QVariantList v = value.toList();
    switch (ListMode) {
    case 1:
        List = wireScript(s, "CreateParentList", {}, {});
        return;
    case 2:
        List = wireScript(s, "CreateByParentIdActive", {S("ParentID"), S("ParentTableName")},
                          {qint64(v.value(0).toLongLong()), v.value(1).toString()});
        return;
    case 3:
        List = wireScript(s, "CreateParentListByBalanceArticle", {S("ArticleId")}, {qint64(value.toLongLong())});
        return;
    case 4:
        List = wireScript(s, "CreateByParentId", {S("ParentID")}, {qint64(value.toLongLong())});
        return;
    case 5:
        // Mode 5 shares the method that also serves lookups by value, so an opened list and a
        // typed text go through the same script.
        List = CreateListByValue(ListMode, value);
        return;
    default:
        CreateListByFilter();
    }
}

TPDList *TFormWireNSIDict::CreateListByValue(int Mode, const QVariant &Value)
{
    if (Mode != 5)
        return TFormBaseEQGrid::CreateListByValue(Mode, Value);
    const QVariantList v = Value.toList();
    // The typed text is upper-cased before it is bound, so "bank" and "Bank" give the script the
    // same parameter.
    return wireScript(GetSession(), "CreateLikeName&Kod", {S("aName"), S("ParentID"), S("ParentTableName")},
                      {v.value(0).toString().toUpper(), qint64(v.value(1).toLongLong()), v.value(2).toString()});
}

void TFormWireNSIDict::AddScriptVariables(QStringList &List)
{
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    // The name and its value are appended as neighbours, so they must stay together and in this
    // order. The name is added in every mode, but only mode 2 takes a table from its mode value,
    // the second item of the pair.
    List << S("ParentTableName") << (ListMode == 2 ? v.value(1).toString() : QString());
}

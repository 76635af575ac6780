/*
 * Lets the user change the look of scheme objects and tie one of them to a business object.
 * EditChartObject collects the records of the sources leading into the object, loads the object
 * into a modal dialog and writes the result back after OK. The controls show one object but are
 * applied to the whole selection, so each appearance control has a changed mark and only marked
 * values are written. LoadFrom has to run before the dialog opens, because it fills the controls
 * and clears the marks.
 */
#include "flow_chart_edit_object.h"
#include "flow_chart.h"
#include "form_services.h"
#include "fw_pd_object.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>

namespace {
constexpr int kFlowObjectsBook = 1017;

// Accepts an empty text or a whole number from 1 to 9999999.
class TLineWidthValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // The answer is Acceptable or Invalid, not Intermediate, so the line edit refuses a bad
    // keystroke at once. This works because a number without leading zeros has only valid
    // beginnings: typing 120 passes through 1 and 12. A lone 0 is refused, and so is 10000000.
    State validate(QString &input, int &) const override
    {
        if (input.isEmpty())
            return Acceptable;
        bool ok = false;
        const int v = input.toInt(&ok);
        // toInt reads "+5" as 5, so the plus sign needs its own test. A number too large for int
        // leaves ok false and is refused as well.
        return ok && v >= 1 && v <= 9999999 && !input.startsWith(QLatin1Char('+')) ? Acceptable : Invalid;
    }
};

void showColor(QPushButton *box, const QColor &c)
{
    box->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}
} // namespace

TFEditObject2::TFEditObject2(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Object"));
    auto *tabs = new QTabWidget(this);
    auto *general = new QWidget(tabs);
    tabs->addTab(general, QStringLiteral("General"));
    auto *form = new QFormLayout(general);

    auto *objectRow = new QHBoxLayout;
    m_flowObjectEdit = new QLineEdit(general);
    m_flowObjectEdit->setReadOnly(true);
    m_chooseButton = new QToolButton(general);
    m_chooseButton->setText(QStringLiteral("..."));
    objectRow->addWidget(m_flowObjectEdit);
    objectRow->addWidget(m_chooseButton);
    form->addRow(QStringLiteral("Бизнес объект"), objectRow);
    connect(m_chooseButton, &QToolButton::clicked, this, &TFEditObject2::chooseFlowObject);

    m_treeNum = new QLineEdit(general);
    m_treeNum->setValidator(new QIntValidator(0, 2147483647, m_treeNum));
    form->addRow(QStringLiteral("Номер узла"), m_treeNum);
    // textEdited reports the user's typing and not setText, so filling the edit from code does not
    // count as a change.
    connect(m_treeNum, &QLineEdit::textEdited, this, [this] { m_treeNumChanged = true; });

    m_textLayout = new QComboBox(general);
    // The order of the entries carries meaning: the index is the vertical position times 3 plus
    // the horizontal one. LoadFrom and ApplyTo both rely on it, so a moved entry would store
    // another position.
    m_textLayout->addItems({QStringLiteral("Top-Left"), QStringLiteral("Top"), QStringLiteral("Top-Right"),
                            QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                            QStringLiteral("Bottom-Left"), QStringLiteral("Bottom"), QStringLiteral("Bottom-Right")});
    form->addRow(QStringLiteral("Text Layout"), m_textLayout);
    // activated fires even when the user picks the entry already shown. Choosing it again
    // therefore marks it and gives that layout to the whole selection.
    connect(m_textLayout, &QComboBox::activated, this, [this] { m_textLayoutChanged = true; });

    m_shapeType = new QComboBox(general);
    // The index goes to SetShapeType unchanged, so the entries must stay in the order of the shape
    // type numbers.
    m_shapeType->addItems({QStringLiteral("None"), QStringLiteral("Rectangle"), QStringLiteral("Ellipse"),
                           QStringLiteral("Round Rect"), QStringLiteral("Diamond"), QStringLiteral("North Triangle"),
                           QStringLiteral("South Triangle"), QStringLiteral("East Triangle"),
                           QStringLiteral("West Triangle"), QStringLiteral("Hexagon")});
    form->addRow(QStringLiteral("Shape Type"), m_shapeType);
    connect(m_shapeType, &QComboBox::activated, this, [this] { m_shapeTypeChanged = true; });

    m_lineWidth = new QLineEdit(general);
    m_lineWidth->setValidator(new TLineWidthValidator(m_lineWidth));
    form->addRow(QStringLiteral("Line Width"), m_lineWidth);
    connect(m_lineWidth, &QLineEdit::textEdited, this, [this] { m_lineWidthChanged = true; });

    m_font = new QPushButton(QStringLiteral("Font"), general);
    form->addRow(QString(), m_font);
    connect(m_font, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, m_chosenFont, this);
        if (ok) {
            m_chosenFont = f;
            m_font->setFont(f);
            m_fontChanged = true;
        }
    });

    m_shapeColor = new QPushButton(general);
    m_bkColor = new QPushButton(general);
    form->addRow(QStringLiteral("Shape Color"), m_shapeColor);
    form->addRow(QStringLiteral("BackGroud Color"), m_bkColor);
    connect(m_shapeColor, &QPushButton::clicked, this, [this] { chooseColor(m_shapeColor, m_shapeColorChanged); });
    connect(m_bkColor, &QPushButton::clicked, this, [this] { chooseColor(m_bkColor, m_bkColorChanged); });

    m_transparent = new QCheckBox(QStringLiteral("Transparent"), general);
    form->addRow(QString(), m_transparent);
    connect(m_transparent, &QCheckBox::clicked, this, [this] { m_transparentChanged = true; });

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
}

void TFEditObject2::chooseColor(QPushButton *box, bool &mark)
{
    QColor &value = box == m_shapeColor ? m_shapeColorValue : m_bkColorValue;
    const QColor c = QColorDialog::getColor(value, this);
    // A cancelled colour dialog returns an invalid colour; the old value then stays and the mark
    // is not set.
    if (!c.isValid())
        return;
    value = c;
    showColor(box, c);
    mark = true;
}

void TFEditObject2::LoadFrom(TFlowChartObject *obj)
{
    m_textLayout->setCurrentIndex(obj->VertTextPos() * 3 + obj->HorzTextPos());
    m_shapeType->setCurrentIndex(obj->ShapeType());
    m_lineWidth->setText(QString::number(obj->ShapeWidth()));
    m_chosenFont = obj->Font();
    m_font->setFont(m_chosenFont);
    m_shapeColorValue = obj->ShapeColor();
    m_bkColorValue = obj->BkColor();
    showColor(m_shapeColor, m_shapeColorValue);
    showColor(m_bkColor, m_bkColorValue);
    m_transparent->setChecked(obj->Transparent());
    const QString treeNum = GetBindingField(obj->CustomData(), 2);
    // Node number 0 appears as an empty edit. Otherwise the stored text is shown, not the parsed
    // number.
    m_treeNum->setText(BindingTreeNum(obj->CustomData()) != 0 ? treeNum.trimmed() : QString());
    m_treeNumChanged = m_textLayoutChanged = m_shapeTypeChanged = m_lineWidthChanged = m_fontChanged =
        m_shapeColorChanged = m_bkColorChanged = m_transparentChanged = false;
}

void TFEditObject2::ShowFlowObject(TObjectID id)
{
    // When nothing is found m_flowObject becomes empty, the title and the name go blank, and
    // EditChartObject will store the identifier 0.
    m_flowObject = FindFlowObject(id);
    setWindowTitle(m_flowObject ? FlowObjectTypeName(m_flowObject->ObjectTypeInt) : QString());
    m_flowObjectEdit->setText(m_flowObject ? m_flowObject->Name : QString());
}

void TFEditObject2::chooseFlowObject()
{
    // The value works both ways: it takes the current identifier in, 0 for none, and brings the
    // chosen one back.
    QVariant value = IDToStr(m_flowObject ? m_flowObject->ID : 0);
    // After a procedure, condition or choice only objects taking exactly that
    // class fit; after an operation (or nothing) the conditions fit too.
    const int mode = m_incoming.InputType != 0 ? 1 : 2;
    if (ChooseFromRefBook(QStringLiteral("ID"), value, kFlowObjectsBook, mode, m_incoming.InputClass, false, false))
        ShowFlowObject(StrToID(value.toString()));
}

QString TFEditObject2::TreeNumText() const
{
    return m_treeNum->text().trimmed();
}

void TFEditObject2::ApplyTo(TFlowChartObject *obj) const
{
    if (m_shapeTypeChanged)
        obj->SetShapeType(m_shapeType->currentIndex());
    // The validator lets an empty edit through, and toInt would make it width 0. Skipping it
    // leaves each object its own width.
    if (m_lineWidthChanged && !m_lineWidth->text().isEmpty())
        obj->SetShapeWidth(m_lineWidth->text().toInt());
    if (m_shapeColorChanged)
        obj->SetShapeColor(m_shapeColorValue);
    if (m_bkColorChanged)
        obj->SetBkColor(m_bkColorValue);
    if (m_textLayoutChanged) {
        // Splits the index again: 5, "Right", gives horizontal position 5 % 3 = 2 and vertical
        // position 5 / 3 = 1.
        obj->SetHorzTextPos(m_textLayout->currentIndex() % 3);
        obj->SetVertTextPos(m_textLayout->currentIndex() / 3);
    }
    if (m_fontChanged)
        obj->SetFont(m_chosenFont);
    if (m_transparentChanged)
        obj->SetTransparent(m_transparent->isChecked());
    // Without a business object a default one is used, so the text keeps its shape of type name,
    // blank line and name.
    const TFlowBoundObject shown = m_flowObject.value_or(TFlowBoundObject());
    obj->SetText(FlowObjectTypeName(shown.ObjectTypeInt) + QStringLiteral("\r\n\r\n") + shown.Name);
}

bool EditChartObject(TFlowChart *Chart, TFlowChartObject *Object)
{
    QStringList sources;
    // The test on Destination keeps the incoming connections only. One without a source still adds
    // an empty record, so the list has an entry for each incoming connection.
    for (TFlowChartConnection *con : Object->Connections())
        if (con->Destination() == Object)
            sources.append(con->Source() ? con->Source()->CustomData() : QString());
    const TFlowIncoming incoming = CheckIncomingBindings(sources);

    TFEditObject2 dlg(Chart->window());
    dlg.SetIncoming(incoming);
    dlg.LoadFrom(Object);
    dlg.ShowFlowObject(BindingFlowObjectID(Object->CustomData()));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    bool updated = false;
    const auto selected = Chart->SelectedObjects();
    for (TFlowChartObject *obj : selected) {
        dlg.ApplyTo(obj);
        updated = true;
    }
    // Starts from the object's present record and sets field 1; field 2 is rewritten only if the
    // user typed in the node number.
    QString record = SetBindingField(Object->CustomData(), 1, IDToStr(dlg.FlowObject() ? dlg.FlowObject()->ID : 0));
    if (dlg.TreeNumChanged())
        record = SetBindingField(record, 2, dlg.TreeNumText());
    Object->SetCustomData(record);
    return updated;
}

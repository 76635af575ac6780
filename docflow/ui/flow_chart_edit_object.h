#pragma once
// The object properties dialog of the scheme editor: binds a scheme object to
// a business object and sets its appearance.
#include "flow_chart_binding.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFlowChart;
class TFlowChartObject;

class TFEditObject2 : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditObject2(QWidget *parent = nullptr);

    // The class and type of the documents flowing in; they narrow the choice.
    void SetIncoming(const TFlowIncoming &incoming) { m_incoming = incoming; }
    // Fills the controls from the object and clears every changed mark.
    void LoadFrom(TFlowChartObject *obj);
    // Shows the business object with that identifier (none when not found).
    void ShowFlowObject(TObjectID id);
    const std::optional<TFlowBoundObject> &FlowObject() const { return m_flowObject; }
    // Applies the marked controls and the business object's text to obj.
    void ApplyTo(TFlowChartObject *obj) const;
    // The node number typed, when the edit was changed.
    bool TreeNumChanged() const { return m_treeNumChanged; }
    QString TreeNumText() const;

    QLineEdit *FlowObjectEdit() const { return m_flowObjectEdit; }
    QToolButton *ChooseButton() const { return m_chooseButton; }
    QLineEdit *TreeNumEdit() const { return m_treeNum; }
    QComboBox *TextLayout() const { return m_textLayout; }
    QComboBox *ShapeTypeBox() const { return m_shapeType; }
    QLineEdit *LineWidthEdit() const { return m_lineWidth; }
    QCheckBox *TransparentBox() const { return m_transparent; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }

private:
    void chooseFlowObject();
    void chooseColor(QPushButton *box, bool &mark);

    TFlowIncoming m_incoming;
    std::optional<TFlowBoundObject> m_flowObject;
    QLineEdit *m_flowObjectEdit;
    QToolButton *m_chooseButton;
    QLineEdit *m_treeNum;
    QComboBox *m_textLayout;
    QComboBox *m_shapeType;
    QLineEdit *m_lineWidth;
    QPushButton *m_font;
    QPushButton *m_shapeColor;
    QPushButton *m_bkColor;
    QCheckBox *m_transparent;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QFont m_chosenFont;
    QColor m_shapeColorValue, m_bkColorValue;
    bool m_treeNumChanged = false, m_textLayoutChanged = false, m_shapeTypeChanged = false,
         m_lineWidthChanged = false, m_fontChanged = false, m_shapeColorChanged = false,
         m_bkColorChanged = false, m_transparentChanged = false;
};

// Opens the dialog for Object of Chart (the first selected object) and
// applies it to every selected object; the binding goes into Object's record.
// True when the dialog ended with OK and some selected object was updated.
bool EditChartObject(TFlowChart *Chart, TFlowChartObject *Object);

#include "settings_form.h"

#include "core/user_defaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>

namespace Window::Ui {

void styleAsHelpText(QWidget *label)
{
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 12.0 / 13.0);
    label->setFont(font);
    // A role, not a colour copied now: the text follows a change of colour theme made
    // while the window is open.
    label->setForegroundRole(QPalette::PlaceholderText);
    if (auto *text = qobject_cast<QLabel *>(label)) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    }
}

SettingsForm::SettingsForm(QList<App::SettingsRow> rows, Core::UserDefaults &defaults,
                           QWidget *parent)
    : QWidget(parent), m_rows(std::move(rows)), m_defaults(defaults),
      m_layout(new QFormLayout(this))
{
    m_layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    build();
    retranslate();
    connect(&m_defaults, &Core::UserDefaults::valueChanged, this, [this] { refresh(); });
}

void SettingsForm::build()
{
    for (int index = 0; index < m_rows.size(); ++index) {
        const App::SettingsRow &row = m_rows.at(index);
        QWidget *control = nullptr;
        QWidget *label = nullptr;
        switch (row.kind) {
        case App::SettingsRowKind::Toggle: {
            auto *box = new QCheckBox(this);
            connect(box, &QCheckBox::toggled, this, [this, index](bool on) {
                if (!m_refreshing)
                    m_rows.at(index).store(m_defaults, on);
            });
            control = box;
            m_layout->addRow(box);
            break;
        }
        case App::SettingsRowKind::Picker: {
            auto *combo = new QComboBox(this);
            // The field takes the form's width anyway. Sized to its contents, a picker
            // would measure every choice before the window first shows, and the
            // language names alone need the fonts of a dozen scripts loaded.
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(12);
            auto *title = new QLabel(this);
            title->setBuddy(combo);
            connect(combo, &QComboBox::activated, this, [this, index, combo](int chosen) {
                if (!m_refreshing)
                    m_rows.at(index).store(m_defaults, combo->itemData(chosen));
            });
            control = combo;
            label = title;
            m_layout->addRow(title, combo);
            break;
        }
        case App::SettingsRowKind::Help:
        case App::SettingsRowKind::Text: {
            auto *text = new QLabel(this);
            if (row.kind == App::SettingsRowKind::Help)
                styleAsHelpText(text);
            else
                text->setWordWrap(true);
            control = text;
            m_layout->addRow(text);
            break;
        }
        case App::SettingsRowKind::Divider: {
            auto *line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            m_layout->addRow(line);
            break;
        }
        }
        m_controls.append(control);
        m_labels.append(label);
    }
}

void SettingsForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SettingsForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    keepWrappedTextsWhole();
}

// A form reckons a wrapped text that spans its width a little short: a help text of
// three lines got two (in German, the Appearance tab's last paragraph). Each such text is
// kept at least as tall as it needs at the width it was given, which the form's height,
// and the window's, then follow.
void SettingsForm::keepWrappedTextsWhole()
{
    for (QWidget *control : std::as_const(m_controls)) {
        auto *text = qobject_cast<QLabel *>(control);
        if (!text || !text->wordWrap() || text->width() <= 0)
            continue;
        // A label never measures itself below its minimum, so the old one goes first.
        text->setMinimumHeight(0);
        text->setMinimumHeight(text->heightForWidth(text->width()));
    }
}

void SettingsForm::retranslate()
{
    for (int index = 0; index < m_rows.size(); ++index) {
        const App::SettingsRow &row = m_rows.at(index);
        QWidget *control = m_controls.at(index);
        if (!control)
            continue;
        if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setText(row.text());
        else if (auto *text = qobject_cast<QLabel *>(control))
            text->setText(row.text());
        if (auto *title = qobject_cast<QLabel *>(m_labels.at(index)))
            title->setText(row.text());
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && row.choices) {
            const QSignalBlocker blocker(combo);
            combo->clear();
            for (const App::SettingsChoice &choice : row.choices()) {
                if (choice.separator)
                    combo->insertSeparator(combo->count());
                else
                    combo->addItem(choice.text, choice.value);
            }
        }
    }
    keepWrappedTextsWhole();
    refresh();
}

void SettingsForm::refresh()
{
    m_refreshing = true;
    for (int index = 0; index < m_rows.size(); ++index) {
        const App::SettingsRow &row = m_rows.at(index);
        QWidget *control = m_controls.at(index);
        if (!control)
            continue;
        const bool shown = row.isShown(m_defaults);
        m_layout->setRowVisible(index, shown);
        control->setEnabled(row.isEnabled(m_defaults));
        if (QWidget *title = m_labels.at(index))
            title->setEnabled(control->isEnabled());
        const QVariant value = row.value(m_defaults);
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            box->setChecked(value.toBool());
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // Numbers compare by value whatever their stored type (a whole number of
            // seconds may be stored as an integer).
            int found = -1;
            for (int choice = 0; choice < combo->count() && found < 0; ++choice) {
                const QVariant offered = combo->itemData(choice);
                if (!offered.isValid())
                    continue;
                const bool number =
                    offered.typeId() != QMetaType::QString && value.typeId() != QMetaType::QString;
                if (offered == value || (number && offered.toDouble() == value.toDouble()))
                    found = choice;
            }
            combo->setCurrentIndex(found);
        }
    }
    m_refreshing = false;
}

} // namespace Window::Ui

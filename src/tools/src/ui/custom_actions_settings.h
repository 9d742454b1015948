#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace Tools {
class CustomActionsStore;
}

namespace Tools::Ui {

// See makeCustomActionsSettings. Cards are made again only when actions come or go;
// while the list keeps its actions, a card's fields are only given texts that changed,
// so typing never loses the cursor. Below a command that parses text a second time
// (eval, sh -c "..."), a warning says which file names it will refuse and why.
class CustomActionsSettings : public QWidget
{
    Q_OBJECT
public:
    explicit CustomActionsSettings(CustomActionsStore &store, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Card
    {
        QString id;
        QWidget *frame = nullptr;
        QLineEdit *name = nullptr;
        QLineEdit *command = nullptr;
        QLabel *warning = nullptr;
        QPushButton *remove = nullptr;
    };

    void storeChanged();
    void rebuildCards();
    Card makeCard(const QString &id);
    static void showWarning(const Card &card);
    void retranslate();
    void addAction();

    CustomActionsStore &m_store;
    QLabel *m_intro = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_cardList = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_hint = nullptr;
    QList<Card> m_cards;
};

} // namespace Tools::Ui

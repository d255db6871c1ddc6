#pragma once

#include "editors/block_exchange.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QPushButton;
class QTableWidget;

namespace kv7m {

class RelayChoiceDelegate;
class UnitSession;

// Relay outputs window "Настройка РЕЛЕ": one grid row per relay with its event and active state,
// written to the unit (68), read from it (69), checked by signature (70) and mirrored in the
// unit's settings file.
class RelayOutputsDialog : public QDialog, private BlockView {
    Q_OBJECT
public:
    // Grid rows 1..8 are the relays; row 0 and columns 0..1 are fixed.
    static constexpr int kEventColumn = 2;
    static constexpr int kActiveColumn = 3;

    explicit RelayOutputsDialog(UnitSession& session, QWidget* parent = nullptr);

    BlockExchange& exchange() { return *m_exchange; }

    // Menu "Натройка выходов РЕЛЕ": the current unit's block from its file, then the window.
    void openForCurrentUnit();

protected:
    void showEvent(QShowEvent* event) override;
    // A click on the window's background ends an edit of the grid.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The 8 relay bytes of the grid, and the grid's columns 2 and 3 from 8 relay bytes.
    std::optional<QByteArray> shownBlock(QString* failure) const override;
    void showBlock(const QByteArray& block) override;

    void buildGrid();
    // Commits and closes the list editor, then parks the grid on the fixed cell (0, 0).
    void endGridEdit();
    void clearRelayCells();
    // "Закрыть": the grid is emptied; the next opening reloads it from the file.
    void closeWindow();

    const QStringList m_eventTexts;
    RelayChoiceDelegate* m_delegate;
    QTableWidget* m_grid = nullptr;
    BlockExchange* m_exchange;
};

}  // namespace kv7m

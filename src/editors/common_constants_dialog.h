#pragma once

#include "editors/block_exchange.h"

#include "common/tool_dialog.h"

#include <array>
#include <cstdint>
#include <utility>

class QCheckBox;

namespace kv7m {

class UnitSession;

// Common constants window "Константы блока обработки": the unit-wide options, written with
// command 65, read with 66 and checked by signature with 67, mirrored in the settings file.
class CommonConstantsDialog : public ToolDialog, private BlockView {
    Q_OBJECT
public:
    explicit CommonConstantsDialog(UnitSession& session, QWidget* parent = nullptr);

    BlockExchange& exchange() { return *m_exchange; }

    // The menu's part after its unit-information request: reload from the file of the current
    // unit and show. Nothing is shown when the address is not a number (already reported).
    void openForCurrentUnit();

    // Option bits of the check boxes, and the reverse.
    std::uint8_t optionBits() const;
    void showOptionBits(std::uint8_t options);

private:
    std::optional<QByteArray> shownBlock(QString* failure) const override;
    void showBlock(const QByteArray& block) override;

    // Each check box with its bit, in the order they are shown.
    std::array<std::pair<QCheckBox*, std::uint8_t>, 6> m_options{};
    BlockExchange* m_exchange;
};

}  // namespace kv7m

#pragma once

#include <QWidget>

#include <array>

class QLabel;

namespace kv7m {

class UnitSession;

// Window "Информация о блоке ТВМ": the unit at the current address and its firmware, filled by
// reply 81 whenever it comes.
class UnitInformationWindow : public QWidget {
    Q_OBJECT
public:
    explicit UnitInformationWindow(UnitSession& session, QWidget* parent = nullptr);

    // Menu "Информация о блоке ТВМ": the values unknown again, a request, then the window; no
    // window when the request could not go.
    void openWindow();

private:
    enum Value { Address, Date, Version, Identifier, File, ValueCount };

    void clearValues();

    UnitSession& m_session;
    std::array<QLabel*, ValueCount> m_values{};
};

}  // namespace kv7m

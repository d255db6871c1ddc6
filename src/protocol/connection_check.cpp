#include "protocol/connection_check.h"

#include "link/com_port_link.h"
#include "link/frame_assembler.h"
#include "link/frame_codec.h"
#include "link/port_access.h"
#include "link/port_names.h"
#include "link/serial_port.h"
#include "protocol/command.h"

#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace kv7m {

namespace {

// Far more than a status reply and whatever a unit sends by itself meanwhile.
constexpr qsizetype kMaxReceived = 16384;
// A unit's burst of records, one per channel, that a reply may queue behind.
constexpr int kBurstChars = 8 * 140;
// Probes more before a unit that is heard is said not to answer: its reply may have met a burst.
constexpr int kHeardRetries = 2;

// 10 bits a character; an unknown rate counts as the slowest the port dialog offers.
int wireMs(int chars, int baud)
{
    const int rate = baud > 0 ? baud : 1200;
    return (chars * 10 * 1000 + rate - 1) / rate;
}
// Characters of a status request and its reply, rounded up.
constexpr int kExchangeChars = 40;
// Junk characters that make a line garbled: one stray byte is a glitch of the line's turnaround.
constexpr int kGarbledChars = 3;

}  // namespace

struct ConnectionCheck::Reply {
    bool echo = false;
    bool garbled = false;
    // Addresses whose status reply came.
    QList<int> answered;
    // Addresses of every whole frame heard, such as an active unit's records.
    QList<int> heard;

    // Every unit heard on the line, those that answered first.
    QList<int> units() const
    {
        QList<int> all = answered;
        for (const int address : heard) {
            if (!all.contains(address))
                all.append(address);
        }
        return all;
    }
};

namespace {

bool isFrameText(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == char(kCR) || c == char(kLF);
}

// The end of a frame that began before the request (an active unit's record, cut by the purge)
// is no sign of garbling.
qsizetype cutFrameEnd(const QByteArray& bytes)
{
    const qsizetype lf = bytes.indexOf(char(kLF));
    if (bytes.startsWith(char(kFrameStart)) || lf < 0)
        return 0;
    return std::all_of(bytes.cbegin(), bytes.cbegin() + lf, isFrameText) ? lf + 1 : 0;
}

}  // namespace

ConnectionCheck::ConnectionCheck(ComPortLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_wait(new QTimer(this))
{
    m_wait->setObjectName(QStringLiteral("CheckReplyTimer"));
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, &ConnectionCheck::probeDone);
}

ConnectionCheck::~ConnectionCheck()
{
    // Gone with its window, maybe while the program closes: the port goes back without a word.
    if (running()) {
        const QSignalBlocker quiet(&m_link);
        giveBack();
    }
}

QList<int> ConnectionCheck::baudRates()
{
    return {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

int ConnectionCheck::replyWaitMs(int baud)
{
    return kTurnaroundMs + wireMs(kExchangeChars, baud);
}

void ConnectionCheck::report(ConnectionFinding::Kind kind, const QString& text, int address, int baud)
{
    const ConnectionFinding finding{kind, text, address, baud};
    m_findings.append(finding);
    emit found(finding);
}

void ConnectionCheck::start(const QString& portName, const QString& baudText, const QString& addressText)
{
    if (running())
        return;
    m_findings.clear();
    m_scanOffered = false;
    m_echoReported = false;
    m_heardRetries = 0;
    m_heardOwn = false;
    m_portName = portName.trimmed();
    m_baudText = baudText.trimmed();
    m_baud = m_baudText.toInt();
    m_stage = Stage::Probe;
    if (m_portName.isEmpty() || m_portName == port_text::NoPort) {
        report(ConnectionFinding::Kind::NoPortChosen, check_text::noPortChosen());
        m_stage = Stage::Idle;
        emit finished();
        return;
    }
    bool ok = false;
    m_address = addressText.trimmed().toInt(&ok);
    if (!ok || m_address < 0 || m_address > 255) {
        report(ConnectionFinding::Kind::BadAddress, check_text::badAddress(addressText));
        m_stage = Stage::Idle;
        emit finished();
        return;
    }
    if (!takePort()) {
        finish();
        return;
    }
    m_probeBaud = m_baud;
    probe(m_address);
}

void ConnectionCheck::scanAddresses()
{
    if (running() || !m_scanOffered)
        return;
    m_stage = Stage::Scan;
    if (!takePort()) {
        finish();
        return;
    }
    m_probeBaud = m_baud;
    m_probeAddress = kFirstAddress - 1;
    nextAddress();
}

void ConnectionCheck::stop()
{
    if (!running())
        return;
    if (m_stage == Stage::Scan)
        report(ConnectionFinding::Kind::ScanStopped, check_text::scanStopped(m_probeAddress), m_probeAddress);
    finish();
}

bool ConnectionCheck::takePort()
{
    SerialPort& port = m_link.port();
    m_link.lendPort();
    m_reopened = false;
    m_rateChanged = false;
    connect(&port, &SerialPort::bytesArrived, this, &ConnectionCheck::bytesArrived, Qt::UniqueConnection);
    connect(&port, &SerialPort::lost, this, &ConnectionCheck::portLost, Qt::UniqueConnection);
    connect(&m_link, &ComPortLink::loanRecalled, this, &ConnectionCheck::loanRecalled, Qt::UniqueConnection);
    const bool alreadyThere =
        port.isOpen() && m_link.openPortName() == m_portName && m_link.openBaudText().trimmed() == m_baudText;
    if (!alreadyThere) {
        m_reopened = true;
        if (!port.open(m_portName, m_baudText)) {
            reportOpenFailure();
            return false;
        }
    }
    port.purge();
    return true;
}

void ConnectionCheck::release()
{
    SerialPort& port = m_link.port();
    disconnect(&port, &SerialPort::bytesArrived, this, &ConnectionCheck::bytesArrived);
    disconnect(&port, &SerialPort::lost, this, &ConnectionCheck::portLost);
    disconnect(&m_link, &ComPortLink::loanRecalled, this, &ConnectionCheck::loanRecalled);
    m_wait->stop();
    m_stage = Stage::Idle;
}

void ConnectionCheck::giveBack()
{
    SerialPort& port = m_link.port();
    // The rate goes back on the open port where it can; otherwise the port opens again.
    if (!m_reopened && m_rateChanged && port.isOpen() && !port.setBaudRate(m_link.openBaudText()))
        m_reopened = true;
    release();
    m_link.returnPort(m_reopened);
}

void ConnectionCheck::finish()
{
    giveBack();
    emit finished();
}

void ConnectionCheck::portLost()
{
    report(ConnectionFinding::Kind::PortLost, check_text::portLost(m_portName));
    finish();
}

void ConnectionCheck::loanRecalled()
{
    // The user opened or closed a port meanwhile: it is theirs now, as they left it.
    report(ConnectionFinding::Kind::Interrupted, check_text::interrupted());
    release();
    emit finished();
}

bool ConnectionCheck::setRate(int baud)
{
    SerialPort& port = m_link.port();
    const QString text = QString::number(baud);
    m_probeBaud = baud;
    m_rateChanged = true;
    if (port.setBaudRate(text))
        return true;
    m_reopened = true;
    return port.open(m_portName, text);
}

void ConnectionCheck::reportOpenFailure()
{
    const SerialPort::OpenFailure failure = m_link.port().lastOpenFailure();
    const PortAccess access = portAccess(devicePathForPortName(m_portName));
    using Kind = ConnectionFinding::Kind;
    if (failure == SerialPort::OpenFailure::NotFound)
        report(Kind::PortMissing, check_text::portMissing(m_portName));
    else if (!access.permitted)
        report(Kind::NoPermission, check_text::noPermission(m_portName, access));
    else if (failure == SerialPort::OpenFailure::Refused || !access.holders.isEmpty())
        report(Kind::PortBusy, check_text::portBusy(m_portName, access));
    else
        report(Kind::PortNotOpened, check_text::portNotOpened(m_portName));
}

void ConnectionCheck::probe(int address)
{
    m_probeAddress = address;
    m_request = encodeFrame(std::uint8_t(address), command::Status, {});
    m_received.clear();
    SerialPort& port = m_link.port();
    port.purge();
    port.write(m_request);
    // A port whose loss came with the write has ended the check already.
    if (!running())
        return;
    m_probeClock.start();
    m_wait->start(replyWaitMs(m_probeBaud));
}

void ConnectionCheck::bytesArrived()
{
    if (!m_wait->isActive())
        return;
    const QByteArray bytes = m_link.port().read(-1);
    m_received += bytes.left(kMaxReceived - m_received.size());
    // The scan and the baud search go on as soon as an answer is in; the check ends on it.
    if (!analyse().answered.isEmpty()) {
        m_wait->start(0);
        return;
    }
    // While a busy unit's characters keep coming, its reply may still be behind them.
    const qint64 capMs = replyWaitMs(m_probeBaud) + wireMs(kBurstChars, m_probeBaud);
    if (m_stage == Stage::Probe && m_wait->remainingTime() < kTurnaroundMs && m_probeClock.elapsed() < capMs)
        m_wait->start(kTurnaroundMs);
}

ConnectionCheck::Reply ConnectionCheck::analyse() const
{
    Reply reply;
    QByteArray rest = m_received;
    // An adapter that echoes hands back the request as sent, ahead of any answer.
    if (const qsizetype at = rest.indexOf(m_request); at >= 0) {
        reply.echo = true;
        rest.remove(at, m_request.size());
    }
    rest.remove(0, cutFrameEnd(rest));
    FrameAssembler assembler;
    int junk = 0;
    for (const char c : std::as_const(rest)) {
        const auto byte = std::uint8_t(c);
        // A port far faster than the unit hears its characters as zero bytes.
        if (!assembler.started() && byte != kFrameStart && byte != kCR && byte != kLF && ++junk >= kGarbledChars)
            reply.garbled = true;
        const FrameAssembler::Result result = assembler.feed(byte);
        if (result == FrameAssembler::Result::Overflow) {
            reply.garbled = true;
        } else if (result == FrameAssembler::Result::Complete) {
            const DecodedFrame decoded = decodeFrame(assembler.frame());
            if (decoded.check != FrameCheck::Good)
                reply.garbled = true;
            // A status reply carries the channel mask (a bare echo of a request does not); an
            // error reply to it shows the unit heard it as well. Records are what a unit sends by
            // itself; anything else may be another master's request.
            const Frame& frame = decoded.frame;
            const bool statusReply = frame.code == command::Status && frame.hasData(1);
            const bool statusError = frame.code == command::Status + 128;
            if ((statusReply || statusError) && !reply.answered.contains(frame.address))
                reply.answered.append(frame.address);
            else if (frame.code == command::Measurement && !reply.heard.contains(frame.address))
                reply.heard.append(frame.address);
        }
    }
    return reply;
}

void ConnectionCheck::probeDone()
{
    const Reply reply = analyse();
    using Kind = ConnectionFinding::Kind;
    if (reply.echo && !m_echoReported) {
        m_echoReported = true;
        report(Kind::Echo, check_text::echo());
    }
    switch (m_stage) {
    case Stage::Probe:
        afterFirstProbe(reply);
        break;
    case Stage::BaudSearch:
        if (const QList<int> units = reply.units(); !units.isEmpty()) {
            const int address = units.contains(m_address) ? m_address : units.front();
            report(Kind::AnswersAtBaud, check_text::answersAtBaud(m_probeBaud, address), address, m_probeBaud);
            finish();
        } else {
            m_garbledEverywhere = m_garbledEverywhere && reply.garbled;
            nextBaud();
        }
        break;
    case Stage::Scan:
        for (const int address : reply.units()) {
            const bool known = std::any_of(m_findings.cbegin(), m_findings.cend(), [address](const auto& f) {
                return f.kind == ConnectionFinding::Kind::AnswersAtAddress && f.address == address;
            });
            if (!known)
                report(Kind::AnswersAtAddress, check_text::answersAtAddress(address, m_probeBaud), address,
                       m_probeBaud);
        }
        nextAddress();
        break;
    case Stage::Idle:
        break;
    }
}

void ConnectionCheck::afterFirstProbe(const Reply& reply)
{
    using Kind = ConnectionFinding::Kind;
    if (reply.answered.contains(m_address)) {
        report(Kind::Answers, check_text::answers(m_address, m_baud), m_address, m_baud);
        finish();
        return;
    }
    // A unit that sends by itself is heard even when it never gets the request.
    m_heardOwn = m_heardOwn || reply.heard.contains(m_address);
    if (m_heardOwn && m_heardRetries < kHeardRetries) {
        ++m_heardRetries;
        probe(m_address);
        return;
    }
    if (m_heardOwn) {
        report(Kind::HeardNotAnswering, check_text::heardNotAnswering(m_address), m_address, m_baud);
        finish();
        return;
    }
    const QList<int> units = reply.units();
    if (!units.isEmpty()) {
        for (const int address : units)
            report(Kind::AnswersAtAddress, check_text::answersAtAddress(address, m_baud), address, m_baud);
        finish();
        return;
    }
    if (reply.garbled)
        report(Kind::Garbled, check_text::garbled(m_baud), m_address, m_baud);
    else
        report(Kind::NoAnswer, check_text::noAnswer(m_address, m_baud), m_address, m_baud);
    // Silence is as often a wrong rate as a wrong address: the rates are quick to try.
    m_stage = Stage::BaudSearch;
    m_baudsLeft = baudRates();
    m_baudsLeft.removeAll(m_baud);
    m_garbledEverywhere = reply.garbled;
    nextBaud();
}

void ConnectionCheck::nextBaud()
{
    if (m_baudsLeft.isEmpty()) {
        // Garbled whatever the rate is the wiring; an address scan would not help there.
        if (m_garbledEverywhere) {
            report(ConnectionFinding::Kind::GarbledEverywhere, check_text::garbledEverywhere());
        } else {
            report(ConnectionFinding::Kind::NoBaudAnswers, check_text::noBaudAnswers(m_address), m_address);
            m_scanOffered = true;
        }
        finish();
        return;
    }
    if (!setRate(m_baudsLeft.takeFirst())) {
        reportOpenFailure();
        finish();
        return;
    }
    probe(m_address);
}

void ConnectionCheck::nextAddress()
{
    const int address = m_probeAddress + 1;
    if (address > kLastAddress) {
        const bool any = std::any_of(m_findings.cbegin(), m_findings.cend(),
                                     [](const auto& f) { return f.kind == ConnectionFinding::Kind::AnswersAtAddress; });
        if (!any)
            report(ConnectionFinding::Kind::ScanFoundNone, check_text::scanFoundNone());
        finish();
        return;
    }
    emit scanProgress(address);
    probe(address);
}

namespace check_text {

QString exchangeRunning()
{
    return QStringLiteral("Идёт обмен с ТВМ (настройки, таблица или поиск датчиков). Проверьте связь после его "
                          "окончания.");
}

QString queryModeOn()
{
    return QStringLiteral("Включён режим запроса информации. Переключитесь на «БО активен» (меню «Система») и "
                          "проверьте связь снова.");
}

QString bootloaderMode()
{
    return QStringLiteral("ТВМ в режиме загрузчика программ и на запрос состояния не отвечает. Выйдите из "
                          "загрузчика (меню «Команды») и проверьте связь снова.");
}

QString noPortChosen()
{
    return QStringLiteral("Порт не выбран. Выберите его в окне «Терминал» (меню «Настройка»).");
}

QString badAddress(const QString& addressText)
{
    return QStringLiteral("Адрес БО «%1» — не число от 0 до 255. Задайте его в окне «Адрес БО (для ПЭВМ)».")
        .arg(addressText);
}

QString portMissing(const QString& portName)
{
    return QStringLiteral("Порта %1 нет в системе. Проверьте, подключён ли адаптер, и выберите порт из списка в "
                          "окне «Терминал».")
        .arg(portName);
}

QString noPermission(const QString& portName, const PortAccess& access)
{
    if (access.deviceGroup.isEmpty() || access.userName.isEmpty() || !access.groupGrantsAccess || access.sessionInGroup)
        return QStringLiteral("Нет прав на порт %1. Попросите администратора дать вам доступ к нему.").arg(portName);
    if (access.userInGroup)
        return QStringLiteral("Нет прав на порт %1: пользователь %3 уже в группе %2, но это действует только после "
                              "нового входа. Выйдите из системы и войдите снова.")
            .arg(portName, access.deviceGroup, access.userName);
    return QStringLiteral("Нет прав на порт %1: им владеет группа %2, а пользователь %3 в неё не входит. "
                          "Выполните команду «sudo usermod -aG %2 %3», затем выйдите из системы и войдите снова.")
        .arg(portName, access.deviceGroup, access.userName);
}

QString portBusy(const QString& portName, const PortAccess& access)
{
    if (access.holders.isEmpty())
        return QStringLiteral("Порт %1 занят другой программой. Закройте её или выберите другой порт.").arg(portName);
    QStringList names;
    for (const PortHolder& holder : access.holders)
        names.append(QStringLiteral("%1 (PID %2)").arg(holder.program).arg(holder.pid));
    return QStringLiteral("Порт %1 занят другой программой: %2. Закройте её или выберите другой порт.")
        .arg(portName, names.join(QStringLiteral(", ")));
}

QString portNotOpened(const QString& portName)
{
    return QStringLiteral("Порт %1 не открывается. Отключите и снова подключите адаптер или выберите другой порт.")
        .arg(portName);
}

QString echo()
{
    return QStringLiteral("Запросы программы возвращаются эхом: адаптер полудуплексный и слышит сам себя. "
                          "Включите в адаптере подавление эха или возьмите адаптер с автоматическим "
                          "переключением направления.");
}

QString garbled(int baud)
{
    return QStringLiteral("Ответы приходят искажёнными: скорость порта %1 не совпадает со скоростью ТВМ.").arg(baud);
}

QString noAnswer(int address, int baud)
{
    return QStringLiteral("ТВМ не отвечает на запрос состояния по адресу %1 на скорости %2. Проверьте кабель и "
                          "питание ТВМ.")
        .arg(address)
        .arg(baud);
}

QString answers(int address, int baud)
{
    return QStringLiteral("ТВМ отвечает по адресу %1 на скорости %2: связь в порядке.").arg(address).arg(baud);
}

QString answersAtBaud(int baud, int address)
{
    return QStringLiteral("ТВМ отвечает на скорости %1 (адрес %2). Выберите эту скорость в окне «Терминал».")
        .arg(baud)
        .arg(address);
}

QString noBaudAnswers(int address)
{
    return QStringLiteral("По адресу %1 ТВМ не ответил ни на одной скорости. Если адрес ТВМ неизвестен, "
                          "найдите его поиском по адресам 1..247.")
        .arg(address);
}

QString answersAtAddress(int address, int baud)
{
    return QStringLiteral("На линии есть ТВМ с адресом %1 (скорость %2). Задайте этот адрес в окне «Адрес БО (для "
                          "ПЭВМ)».")
        .arg(address)
        .arg(baud);
}

QString scanFoundNone()
{
    return QStringLiteral("Поиск по адресам 1..247 закончен: ни один ТВМ не ответил.");
}

QString scanStopped(int address)
{
    return QStringLiteral("Поиск остановлен на адресе %1.").arg(address);
}

QString heardNotAnswering(int address)
{
    return QStringLiteral("ТВМ с адресом %1 слышен (передаёт данные сам), но на запрос состояния не ответил: "
                          "похоже, до него не доходит передача ПЭВМ. Проверьте провода от ПЭВМ к ТВМ и "
                          "переключение направления в адаптере.")
        .arg(address);
}

QString garbledEverywhere()
{
    return QStringLiteral("Ответы искажены на всех скоростях: проверьте полярность линии (A и B не перепутаны?), "
                          "терминатор и заземление.");
}

QString portLost(const QString& portName)
{
    return QStringLiteral("Порт %1 пропал во время проверки (адаптер отключён?).").arg(portName);
}

QString interrupted()
{
    return QStringLiteral("Проверка прервана: порт открыт или закрыт в окне «Терминал».");
}

}  // namespace check_text

}  // namespace kv7m

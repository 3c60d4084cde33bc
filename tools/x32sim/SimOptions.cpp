#include "x32sim/SimOptions.h"

#include <arpa/inet.h>

#include <cmath>

namespace x32 {

namespace {

std::optional<double> parseNumber(const QString& text, double min, double max) {
    bool ok = false;
    const double v = text.toDouble(&ok); // QString::toDouble ignores the user's locale
    if (!ok || !std::isfinite(v) || v < min || v > max) return std::nullopt;
    return v;
}

bool isDottedQuad(const QString& text) {
    in_addr addr;
    return inet_pton(AF_INET, text.toLatin1().constData(), &addr) == 1;
}

} // namespace

QString simUsage() {
    return QStringLiteral(
        "Usage: x32sim [options]\n"
        "A simulated X32/M32 console speaking OSC over UDP.\n"
        "\n"
        "  --bind ADDR        IPv4 address to listen on (default 127.0.0.1)\n"
        "  --port N           UDP port (default 10023; 0 picks a free one)\n"
        "  --name TEXT        console name in /xinfo (default X32-Sim)\n"
        "  --model X32|M32    console model (default X32)\n"
        "  --firmware TEXT    firmware version (default 4.06)\n"
        "  --meter-hz N       meter frames per second, 1 to 100 (default 20)\n"
        "  --change-every S   make a change on the console every S seconds (default off)\n"
        "  --seed N           seed of the simulated movement and losses (default 1)\n"
        "\n"
        "Faults:\n"
        "  --silent           answer nothing\n"
        "  --drop SHARE       lose this share (0 to 1) of datagrams in each direction, by a\n"
        "                     fixed pattern of the seed: the same ones in every run\n"
        "  --delay S          hold every outgoing datagram back S seconds (0 to 10)\n"
        "  --disagree ADDR    refuse writes to ADDR, keeping the old value (repeatable)\n"
        "  --other-port       answer from another source port\n"
        "  --garbage          send undecodable datagrams in place of every reply\n"
        "  --long-texts N     send every text repeated to N characters (1 to 100000)\n"
        "  --help             show this text\n");
}

SimOptionsParse parseSimOptions(const QStringList& arguments) {
    SimOptionsParse result;
    SimOptions options;
    auto fail = [&](const QString& message) {
        result.message = message;
        return result;
    };

    for (int i = 0; i < arguments.size(); ++i) {
        QString option = arguments[i];
        std::optional<QString> inlineValue;
        if (const int eq = option.indexOf(QLatin1Char('='));
            option.startsWith(QLatin1String("--")) && eq > 0) {
            inlineValue = option.mid(eq + 1);
            option.truncate(eq);
        }
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        auto isFlag = [&](QLatin1String name) { return option == name && !inlineValue; };

        if (isFlag(QLatin1String("--help")) || option == QLatin1String("-h")) {
            result.helpRequested = true;
            result.message = simUsage();
            return result;
        }
        if (isFlag(QLatin1String("--silent"))) {
            options.faults.silent = true;
            continue;
        }
        if (isFlag(QLatin1String("--other-port"))) {
            options.faults.otherSourcePort = true;
            continue;
        }
        if (isFlag(QLatin1String("--garbage"))) {
            options.faults.garbage = true;
            continue;
        }

        static const QStringList withValue = {
            QStringLiteral("--bind"),         QStringLiteral("--port"),
            QStringLiteral("--name"),         QStringLiteral("--model"),
            QStringLiteral("--firmware"),     QStringLiteral("--meter-hz"),
            QStringLiteral("--change-every"), QStringLiteral("--seed"),
            QStringLiteral("--drop"),         QStringLiteral("--delay"),
            QStringLiteral("--disagree"),     QStringLiteral("--long-texts")};
        if (!withValue.contains(option))
            return fail(QStringLiteral("unknown option: %1").arg(arguments[i]));
        const std::optional<QString> v = value();
        if (!v) return fail(QStringLiteral("%1 needs a value").arg(option));
        const QString bad = QStringLiteral("invalid value for %1: %2").arg(option, *v);

        if (option == QLatin1String("--bind")) {
            if (!isDottedQuad(*v)) return fail(bad);
            options.bindAddress = *v;
        } else if (option == QLatin1String("--port")) {
            const auto n = parseNumber(*v, 0, 65535);
            if (!n || *n != std::floor(*n)) return fail(bad);
            options.port = quint16(*n);
        } else if (option == QLatin1String("--name")) {
            if (v->isEmpty()) return fail(bad);
            options.name = *v;
        } else if (option == QLatin1String("--model")) {
            const QString m = v->toUpper();
            if (m != QLatin1String("X32") && m != QLatin1String("M32")) return fail(bad);
            options.model = m;
        } else if (option == QLatin1String("--firmware")) {
            if (v->isEmpty()) return fail(bad);
            options.firmware = *v;
        } else if (option == QLatin1String("--meter-hz")) {
            const auto n = parseNumber(*v, 1, 100);
            if (!n) return fail(bad);
            options.meterHz = *n;
        } else if (option == QLatin1String("--change-every")) {
            const auto n = parseNumber(*v, 0, 3600);
            if (!n || (*n > 0 && *n < 0.05)) return fail(bad);
            options.changeEvery = *n;
        } else if (option == QLatin1String("--seed")) {
            const auto n = parseNumber(*v, 0, 4294967295.0);
            if (!n || *n != std::floor(*n)) return fail(bad);
            options.seed = quint32(*n);
        } else if (option == QLatin1String("--drop")) {
            const auto n = parseNumber(*v, 0, 1);
            if (!n) return fail(bad);
            options.faults.dropShare = *n;
        } else if (option == QLatin1String("--delay")) {
            const auto n = parseNumber(*v, 0, 10);
            if (!n) return fail(bad);
            options.faults.replyDelay = *n;
        } else if (option == QLatin1String("--disagree")) {
            if (!v->startsWith(QLatin1Char('/'))) return fail(bad);
            options.faults.disagree.insert(*v);
        } else if (option == QLatin1String("--long-texts")) {
            const auto n = parseNumber(*v, 1, 100000);
            if (!n || *n != std::floor(*n)) return fail(bad);
            options.faults.longTexts = int(*n);
        }
    }
    result.options = options;
    return result;
}

} // namespace x32

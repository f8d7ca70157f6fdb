// The office suite's service manager ("com.sun.star.ServiceManager") as an
// automation server. The suite's own automation reaches a program of this
// machine through its Python binding: a helper process, the system's Python
// 3 (Debian's, which has the binding) running the script officeserver.py
// that the kit carries in its resources, starts the suite headless and
// invisible with a private profile and serves its objects over its standard
// input and output, one JSON message a line. Each object here is a handle of
// that process; the process, and with it the suite, ends when the program
// holds none of its objects any more (or when the program ends).
#include "platform/guikit/officeserver_p.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>

#include <cmath>
#include <optional>

#include "platform/guikit/guikit_p.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

// The script is built into the kit's library; a static library registers it when asked.
static void initKitScripts() { Q_INIT_RESOURCE(kit_scripts); }

namespace gui {

namespace {

// Debian's Python 3, the one with the suite's binding (python3-uno).
constexpr const char* kPython = "/usr/bin/python3";
// The suite's first start on a new profile takes some seconds.
constexpr int kStartSeconds = 90;
// One call's answer: storing a long document takes a while.
constexpr int kAnswerMilliseconds = 10 * 60 * 1000;
// The helper's own end: the suite closes (or is made to) within 15 seconds.
constexpr int kEndMilliseconds = 30 * 1000;

QString script()
{
    static const bool ready = (initKitScripts(), true);
    (void)ready;
    QFile file(":/guikit/officeserver.py");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The helper process and its one conversation: a request, then its answer.
class Bridge {
public:
    ~Bridge()
    {
        if (process_.state() != QProcess::NotRunning) {
            ask(QJsonObject{{"op", "quit"}});
            process_.closeWriteChannel();
            if (!process_.waitForFinished(kEndMilliseconds)) {
                process_.kill();
                process_.waitForFinished(kEndMilliseconds);
                endOfficeGroup();
            }
        } else if (!endedCleanly_) {
            endOfficeGroup();
        }
    }

    // False when the suite cannot be started or reached (nothing stays running).
    bool start()
    {
        detail::ensureApp();
        const QString code = script();
        if (code.isEmpty()) return false;
        // What the helper says when it fails goes to the program's own error output.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The helper ends with the program, even one that is killed.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        const QString office = QString::fromStdString(os::setting("SOFFICE", "soffice"));
        process_.start(kPython, {"-I", "-c", code, office, QString::number(kStartSeconds)});
        if (!process_.waitForStarted()) return false;
        const std::optional<QJsonObject> hello = answer((kStartSeconds + 30) * 1000);
        if (hello && hello->contains("ready")) {
            officeGroup_ = qint64(hello->value("pid").toDouble());
            return true;
        }
        endedCleanly_ = hello.has_value();   // it said why and ends by itself
        process_.closeWriteChannel();
        if (!process_.waitForFinished(kEndMilliseconds)) process_.kill();
        process_.waitForFinished(kEndMilliseconds);
        return false;
    }

    // The helper's answer to a request; none when it no longer answers.
    std::optional<QJsonObject> ask(const QJsonObject& request)
    {
        if (process_.state() != QProcess::Running) return std::nullopt;
        QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact);
        line += '\n';
        if (process_.write(line) != line.size()) return std::nullopt;
        return answer(kAnswerMilliseconds);
    }

private:
    std::optional<QJsonObject> answer(int milliseconds)
    {
        while (!process_.canReadLine()) {
            if (process_.state() != QProcess::Running || !process_.waitForReadyRead(milliseconds)) {
                if (!process_.canReadLine()) return std::nullopt;
            }
        }
        const QJsonDocument doc = QJsonDocument::fromJson(process_.readLine());
        if (!doc.isObject()) return std::nullopt;
        return doc.object();
    }

    // The suite's processes, when the helper could not end them itself.
    void endOfficeGroup()
    {
        if (officeGroup_ > 1 && ::kill(pid_t(-officeGroup_), 0) == 0) ::kill(pid_t(-officeGroup_), SIGKILL);
    }

    QProcess process_;
    qint64 officeGroup_ = 0;
    bool endedCleanly_ = false;
};

constexpr int kServiceManager = 1;

// A run-time error of a call the suite refused (or could not answer).
rt::Value refused(const std::string& operation, const rt::Args& args, const std::optional<QJsonObject>& answer)
{
    const bool member = answer && answer->value("member").toBool();
    const std::string description =
        answer ? rt::utf8ToCp1252(answer->value("error").toString().toStdString()) : "The office suite does not answer";
    rt::ErrorObject e = rt::errorOf(member ? rt::EG_NOMETHOD : rt::EG_ARG, 0, "TOLEAUTO", description, operation);
    e.ARGS = args;
    return rt::raise(std::move(e));
}

class UnoObject final : public OleObject {
public:
    UnoObject(std::shared_ptr<Bridge> bridge, int handle) : bridge_(std::move(bridge)), handle_(handle) {}
    ~UnoObject() override
    {
        if (handle_ != kServiceManager) bridge_->ask(QJsonObject{{"op", "release"}, {"h", handle_}});
    }

    rt::Value Invoke(const std::string& member, const rt::Args& args) override
    {
        QJsonArray values;
        for (const rt::Value& a : args) {
            const std::optional<QJsonValue> v = toJson(a);
            if (!v) return unsupported(member, args);
            values.append(*v);
        }
        const std::optional<QJsonObject> answer = bridge_->ask(QJsonObject{
            {"op", "call"}, {"h", handle_}, {"m", QString::fromStdString(member)}, {"a", values}});
        if (!answer || !answer->contains("v")) return refused(member, args, answer);
        return fromJson(answer->value("v"));
    }

    void Set(const std::string& property, const rt::Value& value) override
    {
        const std::optional<QJsonValue> v = toJson(value);
        if (!v) {
            unsupported(property, {value});
            return;
        }
        const std::optional<QJsonObject> answer = bridge_->ask(
            QJsonObject{{"op", "set"}, {"h", handle_}, {"p", QString::fromStdString(property)}, {"v", *v}});
        if (!answer || !answer->contains("v")) refused(property, {value}, answer);
    }

private:
    // A value of the program as the helper takes it: texts are Windows-1252
    // here and UTF-8 there; the suite's own objects go as their handles.
    std::optional<QJsonValue> toJson(const rt::Value& v) const
    {
        switch (v.type()) {
        case rt::Value::Type::Nil: return QJsonValue(QJsonValue::Null);
        case rt::Value::Type::Logical: return QJsonValue(v.logical());
        case rt::Value::Type::Number: {
            const double n = v.number();
            // Whole numbers go without a fraction, as the suite's integer arguments want them.
            if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 9.0e15) return QJsonValue(qint64(n));
            return QJsonValue(n);
        }
        case rt::Value::Type::Text: return QJsonValue(QString::fromStdString(rt::cp1252ToUtf8(v.text())));
        case rt::Value::Type::Array: {
            QJsonArray items;
            for (const rt::Value& e : *v.array()) {
                const std::optional<QJsonValue> item = toJson(e);
                if (!item) return std::nullopt;
                items.append(*item);
            }
            return QJsonValue(items);
        }
        case rt::Value::Type::Object:
            if (auto o = v.as<UnoObject>(); o && o->bridge_ == bridge_) return QJsonValue(QJsonObject{{"o", o->handle_}});
            return std::nullopt;
        default: return std::nullopt;
        }
    }

    rt::Value fromJson(const QJsonValue& v) const
    {
        switch (v.type()) {
        case QJsonValue::Bool: return rt::Value(v.toBool());
        case QJsonValue::Double: return rt::Value(v.toDouble());
        case QJsonValue::String: return rt::Value(rt::utf8ToCp1252(v.toString().toStdString()));
        case QJsonValue::Array: {
            rt::Array items;
            for (const QJsonValue& e : v.toArray()) items.push_back(fromJson(e));
            return rt::Value::array(std::move(items));
        }
        case QJsonValue::Object:
            return rt::Value::object(std::make_shared<UnoObject>(bridge_, v.toObject().value("o").toInt()));
        default: return {};
        }
    }

    static rt::Value unsupported(const std::string& operation, const rt::Args& args)
    {
        rt::ErrorObject e = rt::errorOf(rt::EG_DATATYPE, 0, "TOLEAUTO", "Argument type not supported", operation);
        e.ARGS = args;
        return rt::raise(std::move(e));
    }

    std::shared_ptr<Bridge> bridge_;
    int handle_;
};

}  // namespace

namespace detail {

OleObjectP officeServiceManager()
{
    // A suite started before, while the program still holds one of its
    // objects, is attached to.
    static std::weak_ptr<Bridge> running;
    auto bridge = running.lock();
    if (!bridge) {
        bridge = std::make_shared<Bridge>();
        if (!bridge->start()) return nullptr;
        running = bridge;
    }
    return std::make_shared<UnoObject>(bridge, kServiceManager);
}

}  // namespace detail

}  // namespace gui

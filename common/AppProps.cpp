/*
 * Reads and writes the user's settings through the registry layer, and manages the process's
 * AppProps instance and the count of open mail windows. The string and integer readers first ask
 * for a value kept in the process after a refused write, and open the registry key only when there
 * is none. Writers answer whether the value was stored, and a deletion records its outcome so that
 * later reads agree with it. createInstance makes the object under a mutex, then switches on the
 * language and reports settings that cannot be stored. The mail-thread count is atomic, and
 * showMapiThreadWarning checks it around each question to the user.
 */
#include "common/AppProps.h"

#include "common/SettingsValues.h"

#include "common/Exception.h"
#include "common/RegistryKey.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"

#include <QCoreApplication>

#include <memory>
#include <mutex>
#include <vector>

namespace tellora {

using namespace settings;

namespace {

// Guards gInstance, which createInstance sets and getInstance may read from another thread.
std::mutex gInstanceMutex;
std::unique_ptr<AppProps> gInstance;

} // namespace

AppProps::AppProps(QString moduleName)
    : fModuleName(std::move(moduleName))
{
}

AppProps* AppProps::createInstance(const QString& moduleName)
{
    std::unique_lock lock(gInstanceMutex);
    if (gInstance) {
        if (gInstance->fModuleName != moduleName)
            throw Exception(translate("Already created a different singleton instance with name %s")
                                .replace(QStringLiteral("%s"), moduleName));
        // A repeated call with the same name ends here, so the language and settings steps below
        // run only for the call that makes the object.
        return gInstance.get();
    }
    gInstance = std::make_unique<AppProps>(moduleName);
    AppProps* created = gInstance.get();
    // The mutex is not recursive: it is released before the language and settings steps, because
    // code reached from them that calls getInstance would otherwise block on it.
    lock.unlock();
    const QString language = getPreferredLanguage();
    if (!language.isEmpty())
        setLanguage(language);
    reportUnstoredSettings();
    return created;
}

void AppProps::reportUnstoredSettings()
{
    const std::string refusal = reg::Registry::writeRefusal(reg::Hive::CurrentUser);
    // The write problem is asked for only when there is no refusal, so at most one of the two
    // texts is filled.
    const std::string problem = refusal.empty() ? reg::Registry::writeProblem(reg::Hive::CurrentUser) : "";
    if (!refusal.empty() || !problem.empty())
        tellUnstoredSettings(refusal, problem);
}

QString AppProps::lastWriteFailure()
{
    return settings::lastWriteFailure();
}

AppProps::WriteCheck::WriteCheck()
    : fFailuresBefore(failedWrites())
{
}

bool AppProps::WriteCheck::allStored() const
{
    // A count that differs from the one taken at construction means that at least one write failed
    // in between; it does not tell which.
    return failedWrites() == fFailuresBefore;
}

AppProps* AppProps::getInstance()
{
    std::lock_guard lock(gInstanceMutex);
    return gInstance.get();
}

QString AppProps::rootKey()
{
    return QStringLiteral("Software\\Brellion\\Tellora");
}

QString AppProps::subKey(const QString& name)
{
    return rootKey() + u'\\' + name;
}

// --- Generic accessors ------------------------------------------------------------------------

QString AppProps::getStringProperty(const QString& subkey, const QString& parameter)
{
    // Two optionals are nested here: the outer one says that something is kept, the inner one is
    // empty for a kept deletion. A deletion or a kept value of another type gives an empty string
    // without a look at the registry, which may still hold the old value.
    if (const auto kept = keptValue(subkey, parameter)) {
        return *kept && std::holds_alternative<std::string>(**kept)
            ? QString::fromUtf8(std::get<std::string>(**kept))
            : QString();
    }
    auto key = RegistryKey::CurrentUser(true);
    if (!key->openSubKey(subkey))
        return {};
    return key->getStringValue(parameter);
}

int AppProps::getIntegerProperty(const QString& subkey, const QString& parameter, int defaultValue)
{
    // As for strings, a kept entry decides alone: a kept deletion or a kept string gives
    // defaultValue.
    if (const auto kept = keptValue(subkey, parameter)) {
        return *kept && std::holds_alternative<std::int32_t>(**kept) ? std::get<std::int32_t>(**kept)
                                                                     : defaultValue;
    }
    auto key = RegistryKey::CurrentUser(true);
    if (!key->openSubKey(subkey))
        return defaultValue;
    return key->getIntValue(parameter, defaultValue);
}

bool AppProps::setStringProperty(const QString& subkey, const QString& parameter, const QString& value)
{
    return storeValue(subkey, parameter, value.toUtf8().toStdString());
}

bool AppProps::setIntegerProperty(const QString& subkey, const QString& parameter, int value)
{
    return storeValue(subkey, parameter, std::int32_t { value });
}

bool AppProps::deleteProperty(const QString& subkey, const QString& parameter)
{
    auto key = RegistryKey::CurrentUser(false);
    if (!key->openSubKey(subkey)) {
        // Nothing to delete; but a file that cannot be read may hold the value still: the
        // program works on without it.
        keepValue(
            subkey, parameter, std::nullopt, reg::Registry::writeRefusal(reg::Hive::CurrentUser).empty());
        return true;
    }
    try {
        // The full path comes from the opened key, and the deletion throws RegistryError on
        // failure, which is turned into false below.
        reg::Registry::deleteValue(
            reg::Hive::CurrentUser, key->Name().toUtf8().toStdString(), parameter.toUtf8().toStdString());
        keepValue(subkey, parameter, std::nullopt, true);
        return true;
    } catch (const reg::RegistryError& error) {
        // The deletion is kept although it failed, so that readers see the value as gone while the
        // program runs on.
        keepValue(subkey, parameter, std::nullopt, false);
        writeFailed(error);
        return false;
    }
}

bool AppProps::hasProperty(const QString& subkey, const QString& parameter)
{
    return rawValue(reg::Hive::CurrentUser, subkey, parameter).has_value();
}

// --- Mail threads -------------------------------------------------------------------------------

void AppProps::incrementMapiThreadCount()
{
    ++fEmailThreadCount;
}

void AppProps::decrementMapiThreadCount(QObject* /*sender*/)
{
    int count = fEmailThreadCount.load();
    // A failed exchange reloads count, so the test against 0 is repeated with the fresh number.
    // With a count of 1 and two threads ending together, one stores 0 and the other reads 0 and
    // stops, so the count never becomes -1.
    while (count > 0 && !fEmailThreadCount.compare_exchange_weak(count, count - 1)) { }
}

bool AppProps::showMapiThreadWarning()
{
    const QString text = translate(
        "A mail window which was launched earlier is still open. Please close the mail window before "
        "continuing and click retry. If you click ignore, your email client may report an error.");
    std::vector<DialogButton> buttons;
    if (fModuleName == QLatin1String(kMainModule))
        buttons.push_back(DialogButton::Abort);
    buttons.push_back(DialogButton::Retry);
    buttons.push_back(DialogButton::Ignore);

    while (fEmailThreadCount > 0) {
        const DialogButton answer
            = UserDialogs::instance()->askQuestion(MessageKind::Warning, text, buttons, DialogButton::Retry);
        // The count is read again because the last mail window may have closed while the question
        // was up; the caller may then go on whatever the answer was, even Abort.
        if (fEmailThreadCount <= 0)
            return true;
        if (answer == DialogButton::Abort)
            return false;
        if (answer != DialogButton::Retry) // Ignore, or a box closed some other way
            return true;
        // Pending events are run before the question is repeated, so that finished mail threads
        // get to count down. This needs an application object.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    return true;
}

} // namespace tellora

/*
 * Tests how a ConnectionPoint connects sinks and delivers events, and how ComObject handles
 * identity, creation and lifetime. An EventSource owns one connection point; fire passes an event
 * to the connected RecordingSinks, which append to a CallLog shared within the test, so the order
 * across sinks can be compared. Lifetime is observed through shared bool flags, set in a
 * constructor and cleared in the destructor: they outlive the object and show when its last
 * reference went. Inner blocks drop the test's own references, leaving only the one under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/com/Com.h"

using namespace platform::com;

namespace {

constexpr IID DIID_TestEvents = makeGuid("{5C2A9E10-3D4B-4F6A-8E21-7B9C0D1E2F30}");

// Who was called, in order, across all sinks of a test.
using CallLog = std::vector<std::string>;

// Logs each event as name:dispid, keeps copies of the arguments and returns whatever fResult
// holds. onInvoke runs after that, so the call is already logged when a test changes connections
// from inside it.
class RecordingSink final : public ComObject<IDispatch> {
public:
    // The log is borrowed and must outlive the sink; the tests declare it first, so it is
    // destroyed last.
    RecordingSink(std::string name, CallLog* log, std::shared_ptr<bool> alive = nullptr)
        : fName(std::move(name))
        , fLog(log)
        , fAlive(std::move(alive))
    {
        if (fAlive)
            *fAlive = true;
    }
    ~RecordingSink() override
    {
        if (fAlive)
            *fAlive = false;
    }

    HRESULT Invoke(DISPID dispId, const VARIANT* arguments, UINT count) override
    {
        fLog->push_back(fName + ":" + std::to_string(dispId));
        // The arguments belong to the caller of Invoke, so they are kept as ComVariant copies that
        // own their string or object.
        for (UINT i = 0; i < count; ++i)
            fArguments.emplace_back(arguments[i]);
        if (onInvoke)
            onInvoke();
        return fResult;
    }

    std::function<void()> onInvoke;
    HRESULT fResult = S_OK;
    std::vector<ComVariant> fArguments;

protected:
    void* findInterface(REFIID riid) override
    {
        // A sink answers the event interface's own identifier with its dispatch interface.
        if (riid == DIID_TestEvents)
            return static_cast<IDispatch*>(this);
        return ComObject::findInterface(riid);
    }

private:
    std::string fName;
    CallLog* fLog;
    std::shared_ptr<bool> fAlive;
};

class EventSource final : public ComObject<IConnectionPointContainer> {
public:
    // The point gets its container by reference, so GetConnectionPointContainer can hand it out
    // and references to the point can keep the source alive.
    explicit EventSource(
        std::size_t maxConnections = ConnectionPoint::kUnlimited, std::shared_ptr<bool> alive = nullptr)
        : fEvents(*this, DIID_TestEvents, maxConnections)
        , fAlive(std::move(alive))
    {
        if (fAlive)
            *fAlive = true;
    }
    ~EventSource() override
    {
        if (fAlive)
            *fAlive = false;
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        return ConnectionPoint::find(riid, point, { &fEvents });
    }

    ConnectionPoint fEvents;

private:
    std::shared_ptr<bool> fAlive;
};

// EXPECT_EQ records a refusal and carries on; ASSERT_EQ cannot stand in a function that returns a
// value.
DWORD advise(EventSource& source, IUnknown* sink)
{
    DWORD cookie = 0;
    EXPECT_EQ(source.fEvents.Advise(sink, &cookie), S_OK);
    return cookie;
}

} // namespace

TEST(ConnectionPoint, EventsReachEverySinkInTheOrderTheyConnected)
{
    CallLog log;
    auto source = makeComObject<EventSource>();
    EXPECT_EQ(source->fEvents.fire(1), S_OK); // nobody connected

    auto first = makeComObject<RecordingSink>("first", &log);
    auto second = makeComObject<RecordingSink>("second", &log);
    const DWORD cookie1 = advise(*source, first.get());
    const DWORD cookie2 = advise(*source, second.get());
    EXPECT_NE(cookie1, 0u);
    EXPECT_NE(cookie2, 0u);
    EXPECT_NE(cookie1, cookie2);

    second->fResult = S_FALSE;
    EXPECT_EQ(source->fEvents.fire(3, { ComVariant(5, VT_INT), ComVariant("text") }), S_FALSE);
    EXPECT_EQ(log, (CallLog { "first:3", "second:3" }));
    ASSERT_EQ(first->fArguments.size(), 2u);
    EXPECT_EQ(first->fArguments[0].vt, VT_INT);
    EXPECT_EQ(first->fArguments[0].toInt64(), 5);
    EXPECT_EQ(first->fArguments[1].toUtf8(), "text");

    // The result is the last sink's, even when an earlier one failed.
    first->fResult = E_FAIL;
    second->fResult = S_OK;
    EXPECT_EQ(source->fEvents.fire(4), S_OK);
}

// An object passed with an event lives as long as a sink keeps its copy of the argument.
TEST(ConnectionPoint, AnObjectArgumentLivesWhileASinkKeepsIt)
{
    CallLog log;
    auto source = makeComObject<EventSource>();
    auto sink = makeComObject<RecordingSink>("sink", &log);
    advise(*source, sink.get());
    auto alive = std::make_shared<bool>(false);
    {
        // An object with an alive flag is all the argument needs to be. After the block only the
        // sink's copy refers to it, since the pointer and the temporary ComVariant are gone.
        auto argument = makeComObject<EventSource>(ConnectionPoint::kUnlimited, alive);
        EXPECT_EQ(source->fEvents.fire(5, { ComVariant(static_cast<IUnknown*>(argument.get())) }), S_OK);
    }
    ASSERT_EQ(sink->fArguments.size(), 1u);
    EXPECT_EQ(sink->fArguments[0].vt, VT_UNKNOWN);
    EXPECT_TRUE(*alive);
    // Drops the last reference and leaves the element VT_EMPTY, so destroying the sink later does
    // not release the object again.
    VariantClear(&sink->fArguments[0]);
    EXPECT_FALSE(*alive);
}

TEST(ConnectionPoint, UnadviseStopsEventsAndReleasesTheSink)
{
    CallLog log;
    auto source = makeComObject<EventSource>();
    auto alive = std::make_shared<bool>(false);
    DWORD cookie = 0;
    {
        auto sink = makeComObject<RecordingSink>("sink", &log, alive);
        cookie = advise(*source, sink.get());
    }
    EXPECT_TRUE(*alive); // the connection point holds it now
    source->fEvents.fire(1);
    EXPECT_EQ(source->fEvents.Unadvise(cookie), S_OK);
    EXPECT_FALSE(*alive);
    source->fEvents.fire(2);
    EXPECT_EQ(log, CallLog { "sink:1" });
    EXPECT_EQ(source->fEvents.connectionCount(), 0u);

    for (const DWORD stale : { cookie, DWORD(0), cookie + 100 })
        EXPECT_EQ(source->fEvents.Unadvise(stale), CONNECT_E_NOCONNECTION) << stale;

    // A new connection never gets the old cookie back.
    auto again = makeComObject<RecordingSink>("again", &log);
    EXPECT_NE(advise(*source, again.get()), cookie);
}

TEST(ConnectionPoint, SinksMayChangeTheConnectionsFromInsideAnEvent)
{
    CallLog log;
    auto source = makeComObject<EventSource>();
    auto selfAlive = std::make_shared<bool>(false);

    // Held only by the connection point, and disconnects itself while it is being called.
    DWORD selfCookie = 0;
    {
        auto self = makeComObject<RecordingSink>("self", &log, selfAlive);
        selfCookie = advise(*source, self.get());
        // The lambda runs during fire, after this block has ended, so the cookie it reads by
        // reference is declared outside.
        self->onInvoke = [&] { EXPECT_EQ(source->fEvents.Unadvise(selfCookie), S_OK); };
    }
    auto remover = makeComObject<RecordingSink>("remover", &log);
    auto victim = makeComObject<RecordingSink>("victim", &log);
    auto latecomer = makeComObject<RecordingSink>("latecomer", &log);
    advise(*source, remover.get());
    const DWORD victimCookie = advise(*source, victim.get());
    bool removed = false;
    // The exchange lets only the first event change the connections; without it event 2 would
    // connect latecomer a second time.
    remover->onInvoke = [&] {
        if (std::exchange(removed, true))
            return;
        source->fEvents.Unadvise(victimCookie);
        advise(*source, latecomer.get());
    };

    source->fEvents.fire(1);
    // The event goes to the sinks connected when it was raised.
    EXPECT_EQ(log, (CallLog { "self:1", "remover:1", "victim:1" }));
    // Unadvise dropped the connection's reference while the sink's Invoke was running, so fire
    // must hold one of its own until the call returns.
    EXPECT_FALSE(*selfAlive);

    log.clear();
    source->fEvents.fire(2);
    EXPECT_EQ(log, (CallLog { "remover:2", "latecomer:2" }));
}

TEST(ConnectionPoint, AdviseRefusesWhatItCannotConnect)
{
    CallLog log;
    auto source = makeComObject<EventSource>(1);
    auto sink = makeComObject<RecordingSink>("sink", &log);
    // A nonzero start shows that a refused Advise resets the cookie to 0.
    DWORD cookie = 123;
    EXPECT_EQ(source->fEvents.Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(source->fEvents.Advise(sink.get(), nullptr), E_POINTER);

    // An object that does not answer the event interface cannot connect.
    auto stranger = makeComObject<EventSource>();
    EXPECT_EQ(source->fEvents.Advise(stranger->identity(), &cookie), CONNECT_E_CANNOTCONNECT);

    // The refusals above used up nothing: the single place of this source is still free.
    EXPECT_EQ(source->fEvents.Advise(sink.get(), &cookie), S_OK);
    auto another = makeComObject<RecordingSink>("another", &log);
    EXPECT_EQ(source->fEvents.Advise(another.get(), &cookie), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(cookie, 0u);
}

TEST(ConnectionPoint, ContainerAndPointFindEachOther)
{
    auto alive = std::make_shared<bool>(false);
    ComPtr<IConnectionPoint> point;
    {
        auto source = makeComObject<EventSource>(ConnectionPoint::kUnlimited, alive);
        ComPtr<IConnectionPointContainer> container = source.as<IConnectionPointContainer>();
        ASSERT_TRUE(container);
        EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.put()), CONNECT_E_NOCONNECTION);
        EXPECT_FALSE(point);
        ASSERT_EQ(container->FindConnectionPoint(DIID_TestEvents, point.put()), S_OK);

        IID iid {};
        EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
        EXPECT_EQ(iid, DIID_TestEvents);
        ComPtr<IConnectionPointContainer> back;
        EXPECT_EQ(point->GetConnectionPointContainer(back.put()), S_OK);
        EXPECT_EQ(back.get(), container.get());
        EXPECT_EQ(point->EnumConnections(nullptr), E_NOTIMPL);
    }
    // The point keeps its container alive, as any interface of an object does.
    EXPECT_TRUE(*alive);
    point.reset();
    EXPECT_FALSE(*alive);
}

TEST(ConnectionPoint, RaisingWhileOthersConnectAndDisconnect)
{
    // Counting sinks that are safe to call from many threads.
    class CountingSink final : public ComObject<IDispatch> {
    public:
        HRESULT Invoke(DISPID, const VARIANT*, UINT) override
        {
            ++fCalls;
            return S_OK;
        }
        // Three threads may be in Invoke at once, so the counter is atomic; RecordingSink's log
        // and argument vectors have no such protection.
        std::atomic<int> fCalls { 0 };

    protected:
        void* findInterface(REFIID riid) override
        {
            return riid == DIID_TestEvents ? static_cast<IDispatch*>(this) : ComObject::findInterface(riid);
        }
    };

    auto source = makeComObject<EventSource>();
    auto steady = makeComObject<CountingSink>();
    advise(*source, steady.get());
    constexpr int kEventsPerThread = 2000;
    {
        // jthread joins on destruction, so the end of this block waits for every thread before the
        // counts are read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kEventsPerThread; ++i)
                    source->fEvents.fire(1);
            });
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 500; ++i) {
                    // Unadvise can run while another thread is delivering to this sink, which puts
                    // the connection point's own references to the test.
                    auto passing = makeComObject<CountingSink>();
                    DWORD cookie = 0;
                    if (source->fEvents.Advise(passing.get(), &cookie) == S_OK)
                        source->fEvents.Unadvise(cookie);
                }
            });
    }
    EXPECT_EQ(steady->fCalls.load(), 3 * kEventsPerThread);
    EXPECT_EQ(source->fEvents.connectionCount(), 1u);
}

namespace {

// Both interfaces derive from IUnknown without virtual inheritance, so the object has two IUnknown
// parts with different addresses. That makes it a real test of identity.
class TwoFaces final : public ComObject<IConnectionPointContainer, ISupportErrorInfo> {
public:
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return CONNECT_E_NOCONNECTION; }
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_FALSE; }

    // Runs as part of createInstance, after the constructor; fFailWith picks the way it ends: 1
    // throws, 2 returns E_FAIL, other values succeed.
    HRESULT finalConstruct()
    {
        if (fFailWith == 1)
            throw std::runtime_error("cannot construct");
        return fFailWith == 2 ? E_FAIL : S_OK;
    }

    // Static because createInstance makes the object itself, leaving no instance to set up
    // beforehand; a test that changes it must put back 0.
    static inline int fFailWith = 0;
};

} // namespace

TEST(ComObject, QueryInterfaceKeepsOneIdentity)
{
    void* object = nullptr;
    ASSERT_EQ(createInstance<TwoFaces>(IID_ISupportErrorInfo, &object), S_OK);
    // createInstance already counted a reference for the caller, so adopt takes it over without
    // another AddRef. The void* may only be cast to the interface that was asked for.
    auto errorInfo = ComPtr<ISupportErrorInfo>::adopt(static_cast<ISupportErrorInfo*>(object));

    auto container = errorInfo.as<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IUnknown> viaErrorInfo = errorInfo.as<IUnknown>();
    ComPtr<IUnknown> viaContainer = container.as<IUnknown>();
    // COM lets callers compare objects by their IUnknown pointer, so both routes have to give the
    // same one.
    EXPECT_EQ(viaErrorInfo.get(), viaContainer.get());

    // Not a real address, only a non-null value that shows a failed QueryInterface clears the
    // pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(errorInfo->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(errorInfo->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComObject, LivingObjectsHoldTheServerAndFailedCreationsLeaveNothing)
{
    // The count is shared by the objects of this program, so the checks are relative to its
    // starting value.
    const long before = ServerModule::lockCount();
    {
        auto object = makeComObject<TwoFaces>();
        EXPECT_EQ(ServerModule::lockCount(), before + 1);
        EXPECT_EQ(ServerModule::canUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(ServerModule::lockCount(), before);

    // The exception of mode 1 arrives as E_UNEXPECTED, while the E_FAIL of mode 2 is passed on
    // unchanged.
    const std::vector<std::pair<int, HRESULT>> cases = { { 1, E_UNEXPECTED }, { 2, E_FAIL } };
    for (const auto& [failWith, expected] : cases) {
        TwoFaces::fFailWith = failWith;
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(createInstance<TwoFaces>(IID_IUnknown, &object), expected);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(ServerModule::lockCount(), before); // the half-made object is gone
    }
    TwoFaces::fFailWith = 0;
    EXPECT_EQ(createInstance<TwoFaces>(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComObject, GuardTurnsExceptionsIntoUnexpected)
{
    EXPECT_EQ(callGuarded([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(callGuarded([]() -> HRESULT { throw std::runtime_error("x"); }), E_UNEXPECTED);
    // An int is not a std::exception, so the guard has to catch every type.
    EXPECT_EQ(callGuarded([]() -> HRESULT { throw 42; }), E_UNEXPECTED);
    // Running out of memory is not singled out: the guard answers E_UNEXPECTED, not E_OUTOFMEMORY.
    EXPECT_EQ(callGuarded([]() -> HRESULT { throw std::bad_alloc(); }), E_UNEXPECTED);

    // The void twin runs its body and drops what it throws.
    int ran = 0;
    callGuardedVoid([&] { ++ran; });
    callGuardedVoid([&] {
        ++ran;
        throw std::runtime_error("x");
    });
    EXPECT_EQ(ran, 2);
}

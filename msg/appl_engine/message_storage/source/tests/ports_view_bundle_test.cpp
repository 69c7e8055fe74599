// The view bundle: each storage event goes to the component that owns it;
// start lists the second module before the first, wires the components to
// the context and starts the modules in list order; attached to the event
// port, the bundle's components hold the port's observers.
#include "storage_view_bundle.h"

#include "engine_contexts.h"
#include "ports_test_support.h"
#include "request_test_sink.h"
#include "storage_event_port.h"

namespace ports_view_bundle_test {
namespace {

using namespace ports_test;

class ViewBundle : public PortsCase {};

TEST_F(ViewBundle, EachEventGoesToItsComponent) {
    auto* bundle = new StorageViewBundle;
    ASSERT_NE(bundle->transfer(), nullptr);
    ASSERT_NE(bundle->connection(), nullptr);
    ASSERT_NE(bundle->first_module(), nullptr);
    ASSERT_NE(bundle->second_module(), nullptr);
    Observers o;
    StorageEvents* events = bundle;
    // One subscription fills both observer slots of the first module, so slots 0 and 1 are both
    // expected to hold o3. The other three subscriptions fill one slot each: o6 in the second
    // module, o4 and o5 in the connection.
    events->subscribe_3(&o.o3);
    events->subscribe_6(&o.o6);
    events->subscribe_4(&o.o4);
    events->subscribe_5(&o.o5);
    EXPECT_EQ(bundle->first_module()->observer(0), &o.o3);
    EXPECT_EQ(bundle->first_module()->observer(1), &o.o3);
    EXPECT_EQ(bundle->second_module()->observer(), &o.o6);
    EXPECT_EQ(bundle->connection()->observer4(), &o.o4);
    EXPECT_EQ(bundle->connection()->observer5(), &o.o5);

    events->request_a();
    EXPECT_EQ(bundle->transfer()->events(), 1u);
    events->start_listing(&o.o8);
    EXPECT_EQ(bundle->transfer()->listing_observer(), &o.o8);
    // A null observer is passed through and replaces o8; it is not skipped as a missing argument.
    events->continue_listing(nullptr);
    EXPECT_EQ(bundle->transfer()->listing_observer(), nullptr);
    events->request_b();
    events->request_c();
    EXPECT_EQ(bundle->first_module()->requests(), 2u);
    // request_b and request_c take no arguments, yet the module knows who asked: the bundle passes
    // itself, and the comparison uses its StorageEvents address.
    EXPECT_EQ(bundle->first_module()->requester(), events);
    events->request_d(&o.o7, 0x55);
    EXPECT_EQ(bundle->second_module()->request_observer(), &o.o7);
    EXPECT_EQ(bundle->second_module()->request_value(), 0x55u);
    TestReference reference;
    events->request_e(nullptr, &reference);
    EXPECT_EQ(bundle->second_module()->request_observer(), nullptr);
    // request_e shares the fields of request_d: the address of the reference, as a word, replaces
    // 0x55, and the null observer replaces o7. The request counter adds up instead, one for each
    // of the two calls.
    EXPECT_EQ(bundle->second_module()->request_value(), W(&reference));
    EXPECT_EQ(bundle->second_module()->requests(), 2u);
    EXPECT_TRUE(o.log.empty()) << "the least components raise no events";
    delete bundle;
}

TEST_F(ViewBundle, StartWiresAndStartsTheModulesInListOrder) {
    auto* context = new StorageEngineContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* bundle = new StorageViewBundle;
    EXPECT_EQ(bundle->start(context), 0);
    PointerList* modules = bundle->modules();
    ASSERT_EQ(modules->count(), 2u);
    // The list carries its own cursor, so it is set back to the front before the order of the
    // entries is read.
    modules->reset_cursor();
    // The cast yields the address of the module's EngineObject base, which is what the entry must
    // equal; a class with several bases can have different addresses for them.
    EXPECT_EQ(modules->current(), static_cast<EngineObject*>(bundle->second_module()));
    modules->advance();
    EXPECT_EQ(modules->current(), static_cast<EngineObject*>(bundle->first_module()));
    EXPECT_EQ(bundle->connection()->context(), context);
    EXPECT_EQ(bundle->transfer()->connection(), bundle->connection());
    EXPECT_EQ(bundle->transfer()->modules(), modules);
    EXPECT_TRUE(bundle->first_module()->started());
    EXPECT_TRUE(bundle->second_module()->started());
    EXPECT_EQ(bundle->first_module()->context(), context);
    // The context deletes the bundle with it.
    context->set_view_bundle(bundle);
    delete context;
}

TEST_F(ViewBundle, AttachedToTheEventPortItsComponentsHoldThePortsObservers) {
    engine_test::SinkLog log;
    auto* port = new StorageEventPort(new engine_test::TestSink(log));
    auto* bundle = new StorageViewBundle;
    port->attach(bundle, nullptr);
    EXPECT_EQ(bundle->first_module()->observer(0), port->observer3());
    EXPECT_EQ(bundle->second_module()->observer(), port->observer6());
    EXPECT_EQ(bundle->connection()->observer4(), port->observer4());
    EXPECT_EQ(bundle->connection()->observer5(), port->observer5());
    // Attaching does not hand the bundle over, so port and bundle are deleted separately. The
    // observers are compared before this, while the port still exists.
    delete port;
    delete bundle;
}

}  // namespace

}  // namespace ports_view_bundle_test

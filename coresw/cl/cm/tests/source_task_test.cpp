// A registered source in a framework task: a read with nothing queued asks
// the producer object, whose callback ends the data; the consumer's one-shot
// callback then arrives through the producer's message; so does the
// completion of a close.
#include "cm_source.h"
#include "fw_test_support.h"

namespace source_task_test {

namespace {

using namespace fwt;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[4];
std::uint16_t numbers[] = {0x24, 0x25, 0};
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, numbers, "CM_S", 4, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};

int producer_calls = 0;
int notified = 0;
int Produce(SimWord data) {
    ++producer_calls;
    EXPECT_EQ(data, 77u);
    return CM_SOURCE_EOF;
}
void Notified(SimWord data) {
    EXPECT_EQ(data, 55u);
    ++notified;
}

void SourceTask() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    const CM_SourceId id{1, 5};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    EXPECT_EQ(CM_Source_Start(s, 55, Notified), 0);  // no object number yet
    EXPECT_EQ(CM_ComMgr_Register(s, 0, 0), 0x24);
    CM_Source_Producer* p = CM_Source_MakeProducer(s);
    EXPECT_EQ(p->address, 0x0025);
    CM_Source_SetProducer(s, Produce, 77);
    EXPECT_EQ(CM_Source_Start(s, 55, Notified), 1);
    std::uint8_t buf[4];
    EXPECT_EQ(CM_Source_Read(s, buf, 4), 0u);  // asks the producer
    EXPECT_EQ(producer_calls, 0);               // ... at the next drain
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(producer_calls, 1);
    EXPECT_TRUE(CM_Source_IsEOF(s));
    EXPECT_EQ(notified, 1);
    // Parking a registered source and taking it back registers it anew.
    const CM_SourceId parked = *CM_Source_Park(s);
    EXPECT_EQ(s->cl.app_index, COMMMGR_NOT_REGISTERED_INDEX);
    EXPECT_EQ(CM_Source_Create(&parked), s);
    EXPECT_NE(s->cl.app_index, COMMMGR_NOT_REGISTERED_INDEX);
    EXPECT_EQ(s->cl.object, 0x24);  // the freed number comes back
    // Deleting the source deletes its producer too.
    ooc_send0(s, OOC_DELETE);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(dyn.ComMgr_Count, 0);
    // Closing a source with a producer object: the completion comes through
    // the producer's message once the producer ends the data.
    s = CM_Source_New(nullptr, 0, &id);
    CM_ComMgr_Register(s, 0, 0);
    CM_ComMgr_SetReady(s);
    CM_Source_MakeProducer(s);
    CM_Source_Close(s, 55, Notified);
    EXPECT_EQ(CM_Source_GetStatus(s), CM_SOURCE_CLOSING);
    CM_Source_EndOfData(s);
    EXPECT_EQ(notified, 1);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(CM_Source_IsEOF(s));
    ooc_send0(s, OOC_DELETE);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(dyn.ComMgr_Count, 0);
    kt::finish();
}

TEST(FrameworkSources, ProducerObjectEndsTheDataAndTheConsumerIsTold) {
    kt::Tables t;
    t.task(kTaskX, "TASK_S", SourceTask, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace source_task_test

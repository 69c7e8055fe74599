// Two compilers, one result: the test programs and the compiler's corpus,
// compiled by Tessaly in-process and by Kannel's wmlsc, run on the engine.
// Both units of every program pass the reader and the verifier; every call
// of the table leaves the value the row expects and makes the same requests
// for both units, the requests answered by the test as the user agent and
// the loader would.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script_handler_view.h"
#include "browser_test_support.h"
#include "compilers_rows.h"
#include "compilers_support.h"
#include "engine_test_support.h"
#include "rzx_math.h"
#include "test_loader_client.h"
#include "unit_reader.h"

namespace compilers_test {

namespace {

using namespace wc;

// ---- Every program, both compilers ----

class CompiledPrograms : public et::EngineTest {};

TEST_F(CompiledPrograms, BothCompilersWriteUnitsThatReadAndVerify) {
    const std::vector<std::string> programs = AllPrograms();
    ASSERT_GE(programs.size(), 15u);
    for (const std::string& program : programs) {
        for (Compiler compiler : kCompilers) {
            SCOPED_TRACE(program + " by " + CompilerName(compiler));
            std::string error;
            const std::vector<std::uint8_t>& unit = CompileProgram(compiler, program, &error);
            ASSERT_FALSE(unit.empty()) << error;
            EXPECT_EQ(ReadAndVerify(unit, UnitUrl(program)), "");
        }
    }
}

// The compilers agree byte for byte on the smallest programs and differ on
// the others (function order, constant pool, instruction choice), so the
// calls below compare two different units of each program.
TEST_F(CompiledPrograms, UnitsAreTheSameBytesOnlyWhereTheCompilersAgree) {
    const std::set<std::string> same = {"programs/other", "programs/urls"};
    for (const std::string& program : AllPrograms()) {
        std::string e1, e2;
        const auto& ours = CompileProgram(Compiler::Tessaly, program, &e1);
        const auto& theirs = CompileProgram(Compiler::Kannel, program, &e2);
        EXPECT_EQ(ours == theirs, same.count(program) == 1) << program;
    }
}

// Every extern function of every program is called by a row.
TEST_F(CompiledPrograms, EveryExternFunctionHasACall) {
    std::set<std::string> called;
    for (const Row& row : Rows()) {
        const std::string call = row.call;
        called.insert(std::string(row.program) + "#" + call.substr(0, call.find('(')));
    }
    for (const std::string& program : AllPrograms()) {
        std::string error;
        const auto& unit = CompileProgram(Compiler::Tessaly, program, &error);
        ASSERT_FALSE(unit.empty()) << error;
        for (const tessaly_test::Function& f : tessaly_test::parseUnit(unit).functions) {
            if (!f.name.empty()) EXPECT_TRUE(called.count(program + "#" + f.name)) << program << "#" << f.name;
        }
    }
}

// ---- The calls ----

class TwoCompilers : public et::EngineTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        et::EngineTest::SetUp();
        // The random generator's state lives as long as the browser.
        RZ_Math_SetSeed(RZ_Math_GetSeed());
        // URL.loadString's loads are answered by the test (the baseline of
        // the phone memory is taken again).
        UseLoaderClient(&ht::NewTestLoaderClient()->super);
    }
};

TEST_P(TwoCompilers, SameResultAndRequests) {
    const Row& row = GetParam();
    CallResult results[2];
    for (int k = 0; k < 2; ++k) {
        const Compiler compiler = kCompilers[k];
        SCOPED_TRACE(CompilerName(compiler));
        results[k] = RunCall(compiler, row);
        EXPECT_EQ(results[k].problem, "");
        EXPECT_EQ(results[k].result, row.result);
        if (row.requests) EXPECT_EQ(results[k].requests, row.requests);
    }
    EXPECT_EQ(results[0].result, results[1].result);
    EXPECT_EQ(results[0].requests, results[1].requests);
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string program = info.param.program;
    std::string call = info.param.call;
    std::string name = program.substr(program.find('/') + 1) + "_" + call.substr(0, call.find('(')) + "_" +
                       std::to_string(info.index);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Calls, TwoCompilers, ::testing::ValuesIn(Rows()), RowName);

}  // namespace

}  // namespace compilers_test

// Script tests on a real entry: 1ubi loaded as layer 0 (the current layer), with the
// selected groups and groups chosen by their records as index sets.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "script_fixture.h"
#include "settings/settings.h"

namespace ormex {

class SelectionScriptTest : public ScriptTest {
  protected:
    // Alerts shown since the count `seen`, one a line.
    static std::string AlertsSince(std::size_t seen) {
        std::string s;
        for (std::size_t k = seen; k < headless::Messages().size(); ++k)
            s += headless::Messages()[k] + "\n";
        return s;
    }
    void SetUp() override {
        ScriptTest::SetUp();
        // With its waters.
        gLoadProtPrefs.skipWaters = 0;
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        currentControlLayer = 0;
    }
    // Runs the body and expects the script to stop with the message, in the error form that
    // names the line.
    void ExpectStops(const std::string &body, const std::string &message) {
        const std::size_t seen = headless::Messages().size();
        EXPECT_EQ(RunBody(body), 1) << body;
        const std::string alerts = AlertsSince(seen);
        EXPECT_NE(alerts.find(message), std::string::npos) << body << "\n" << alerts;
        EXPECT_NE(alerts.find("on line"), std::string::npos) << body;
    }
    static std::set<u32> Selected(i16 l = 0) {
        std::set<u32> s;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            if (PDB[l].groups[g]->flags & kGroupSelected) s.insert(g);
        return s;
    }
    static std::set<u32> Where(const std::function<bool(const GroupRecord &)> &f, i16 l = 0) {
        std::set<u32> s;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            if (f(*PDB[l].groups[g])) s.insert(g);
        return s;
    }
    static i32 Num(const GroupRecord &G) { return ResNumValue(G.resNum); }
    static bool Named(const GroupRecord &G, const char *n) {
        return std::string(G.name).substr(0, 3) == n;
    }
};

} // namespace ormex

// Search and ask for the interface, against a stand-in for the engine's
// capability search and question reader.
#include "search.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qv::desktop {
namespace {

// The stand-in: canned answers by query, and a record of the calls.
struct StandIn {
    std::map<std::string, std::string> search_answers;  // query -> JSON text; "[]" otherwise
    JsonValue ask_answer;
    // Each search call's query and limit, in call order, so tests can count how often the backend
    // was reached.
    std::vector<std::pair<std::string, uint64_t>> searches;
    // Each question passed to the reader, exactly as received.
    std::vector<std::string> questions;
};

// One StandIn is shared by every test in the file. Tests clear the records they count, but answers
// set by one test stay for the tests after it.
StandIn& stand_in() {
    static StandIn s;
    return s;
}

// Records the call before answering. A query with no canned answer gets "[]", an empty result.
std::string stand_in_search(std::string_view query, uint64_t limit) {
    stand_in().searches.emplace_back(std::string(query), limit);
    auto it = stand_in().search_answers.find(std::string(query));
    return it == stand_in().search_answers.end() ? "[]" : it->second;
}

JsonValue stand_in_ask(std::string_view question) {
    stand_in().questions.emplace_back(question);
    return stand_in().ask_answer;
}

// Passing kStandIn to the *_using functions routes their searches and questions through the two
// functions above.
const SearchBackend kStandIn{&stand_in_search, &stand_in_ask};

// Parses canned JSON. Bad text records a failure and yields a default JsonValue.
JsonValue parse(std::string_view text) {
    Result<JsonValue> v = json_parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? v.take() : JsonValue{};
}

std::vector<std::string> keys_of(const std::vector<CapabilityHit>& hits) {
    std::vector<std::string> keys;
    for (const CapabilityHit& h : hits) keys.push_back(h.key);
    return keys;
}

TEST(DesktopSearch, OneEntryCache) {
    StandIn& s = stand_in();
    s.search_answers["energy"] = R"([{"key":"pe_buck_ccm","name":"n","topic":"t","score":2.5}])";
    s.searches.clear();

    // The cache holds one entry, keyed by the query after leading white space is trimmed and by
    // the limit.
    std::vector<CapabilityHit> first = search_model_using(kStandIn, "energy", 5);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(s.searches.size(), 1u);
    EXPECT_EQ(s.searches[0], std::make_pair(std::string("energy"), uint64_t{5}));

    // Leading white space is dropped: the same entry, no new search.
    std::vector<CapabilityHit> again = search_model_using(kStandIn, " \t\u3000energy", 5);
    EXPECT_EQ(s.searches.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].key, first[0].key);
    EXPECT_EQ(again[0].name, first[0].name);
    EXPECT_EQ(again[0].score, first[0].score);

    // A blank text finds nothing and leaves the entry alone.
    EXPECT_TRUE(search_model_using(kStandIn, "  \n ", 5).empty());
    EXPECT_EQ(s.searches.size(), 1u);
    // After the blank query, the entry still answers "energy" at limit 5 without a search.
    search_model_using(kStandIn, "energy", 5);
    EXPECT_EQ(s.searches.size(), 1u);

    // Trailing white space is another text, another limit another entry.
    EXPECT_TRUE(search_model_using(kStandIn, "energy ", 5).empty());
    ASSERT_EQ(s.searches.size(), 2u);
    EXPECT_EQ(s.searches[1].first, "energy ");
    search_model_using(kStandIn, "energy", 6);
    EXPECT_EQ(s.searches.size(), 3u);
    search_model_using(kStandIn, "energy", 6);
    EXPECT_EQ(s.searches.size(), 3u);

    // An answer that is not an array gives no hits, and that is cached too.
    s.search_answers["broken"] = "{\"key\":\"pe_buck_ccm\"}";
    // A non-array answer gives no hits. The second call still does not search, so the count only
    // reaches 4.
    EXPECT_TRUE(search_model_using(kStandIn, "broken", 5).empty());
    EXPECT_TRUE(search_model_using(kStandIn, "broken", 5).empty());
    EXPECT_EQ(s.searches.size(), 4u);
    s.search_answers["not json"] = "[{";
    EXPECT_TRUE(search_model_using(kStandIn, "not json", 5).empty());
}

TEST(DesktopSearch, OrderNamesAndLimit) {
    StandIn& s = stand_in();
    s.search_answers["order"] =
        R"([{"key":"pe_b","name":"B","score":1.0},{"key":"pe_z","name":"","topic":"T","score":2},)"
        R"({"key":"pe_a","score":1},{"key":"pe_d","score":"9"},{"name":"no key","score":5},)"
        R"({"key":"pe_c","score":1e999},{"key":"pe_buck_ccm","name":"search name","topic":"search topic"},7])";
    std::vector<CapabilityHit> hits = search_model_using(kStandIn, "order", 10);
    // Hits sort by falling score, with equal scores in rising key order. Entries without a key,
    // and the bare 7, are dropped. A missing, infinite or text score counts as 0, which puts
    // pe_buck_ccm, pe_c and pe_d last in key order.
    EXPECT_EQ(keys_of(hits), (std::vector<std::string>{"pe_z", "pe_a", "pe_b", "pe_buck_ccm", "pe_c", "pe_d"}));
    EXPECT_EQ(hits[0].score, 2.0f);
    EXPECT_EQ(hits[4].score, 0.0f);  // not finite
    EXPECT_EQ(hits[5].score, 0.0f);  // not a number

    // A key the catalogue lists takes its title and topic; another keeps the
    // search's, or its key when the name is empty.
    EXPECT_EQ(hits[3].name, "Buck converter in continuous conduction");
    EXPECT_EQ(hits[3].topic, "DC-DC converters");
    EXPECT_EQ(hits[3].model_display, "Power Electronics");
    EXPECT_EQ(hits[3].model_id, "power_electronics");
    EXPECT_EQ(hits[0].name, "pe_z");
    EXPECT_EQ(hits[0].topic, "T");
    EXPECT_EQ(hits[2].name, "B");

    // The limit applies after sorting: 2 keeps the two best, and 0 keeps none.
    EXPECT_EQ(keys_of(search_model_using(kStandIn, "order", 2)), (std::vector<std::string>{"pe_z", "pe_a"}));
    EXPECT_TRUE(search_model_using(kStandIn, "order", 0).empty());

    // An empty name falls back to the key. A model id that is not listed gives that id as
    // model_display.
    const CapabilityHit other = make_capability_hit("mechanics", "k", "", "t", 1.5f);
    EXPECT_EQ(other.name, "k");
    EXPECT_EQ(other.model_display, "mechanics");
}

TEST(DesktopAsk, RowsFromRequestValues) {
    struct Case {
        const char* value;  // JSON
        const char* text;
        const char* unit;
    };
    // A string splits into value and unit only when it is a number (sign, leading dot and exponent
    // with digits allowed), then white space, then a unit. Otherwise the whole trimmed text is the
    // value. Numbers and booleans print as written. null and [] give empty text. A flat array is
    // joined with ", ", and nested arrays and objects are written as JSON. A no-break space also
    // separates.
    const Case cases[] = {
        {R"("48 V")", "48", "V"},      {"0.4", "0.4", ""},          {R"("ccm")", "ccm", ""},
        {R"([1,2,"x"])", "1, 2, x", ""}, {"true", "true", ""},      {"null", "", ""},
        {R"("48V")", "48V", ""},       {R"("230")", "230", ""},     {R"("1.5e3 Hz")", "1.5e3", "Hz"},
        {R"("-5 V")", "-5", "V"},      {R"("  12   kHz  ")", "12", "kHz"}, {R"("1e Hz")", "1e Hz", ""},
        {R"(".5 mH")", ".5", "mH"},    {R"("+3 A")", "+3", "A"},    {R"("V 48")", "V 48", ""},
        {"1e3", "1e3", ""},            {R"([1,[2]])", "[1,[2]]", ""}, {R"({"re":1})", R"({"re":1})", ""},
        {"[]", "", ""},                {R"("3\u00a0A")", "3", "A"},
    };
    for (const Case& c : cases) {
        const ReadingRow row = reading_row("x", parse(c.value));
        EXPECT_EQ(row.value, c.text) << c.value;
        EXPECT_EQ(row.unit, c.unit) << c.value;
    }
}

TEST(DesktopAsk, ReadingsAndFailures) {
    StandIn& s = stand_in();
    const std::string question = "Buck converter in CCM: Vin = 24 V";
    // The reading's score is looked up in this list, so pe_buck_ccm should get 2.25 even though
    // pe_boost_ccm ranks higher.
    s.search_answers[question] = R"([{"key":"pe_boost_ccm","score":3},{"key":"pe_buck_ccm","score":2.25}])";

    // A blank question: the fixed failure, the reader not asked.
    s.questions.clear();
    AskOutcome blank = ask_in_words_using(kStandIn, " \t ");
    ASSERT_TRUE(std::holds_alternative<AskFailure>(blank));
    // A blank question gives kAskEmptyMessage and no closest list, without asking the reader.
    EXPECT_EQ(std::get<AskFailure>(blank).message, kAskEmptyMessage);
    EXPECT_TRUE(std::get<AskFailure>(blank).closest.empty());
    EXPECT_TRUE(s.questions.empty());

    // A reading: rows from the request, alternatives without its own key and
    // repeats (at most six), the score from the search's 20 best.
    s.ask_answer = parse(
        R"({"capability":"pe_buck_ccm","name":"Buck","kind":"procedure","inputs":{"ignored":"1"},)"
        R"("request":{"key":"pe_buck_ccm","inputs":{"Vin":"24 V","Io":3},"target":"dIL"},)"
        R"("alternatives":[{"capability":"pe_buck_ccm"},{"capability":"a1","name":"A1"},{"capability":"a1"},)"
        R"({"name":"no key"},{"capability":"a2"},{"capability":"a3"},{"capability":"a4"},{"capability":"a5"},)"
        R"({"capability":"a6"},{"capability":"a7"}],"outcome":"SOLVED","message":"","answer":{"outcome":"SOLVED"}})");
    // The count taken before the call checks that one ask makes exactly one search.
    const std::size_t searches_before = s.searches.size();
    // The reader gets the question as typed; the search gets it trimmed.
    AskOutcome read = ask_in_words_using(kStandIn, "  " + question + "\n");
    ASSERT_TRUE(std::holds_alternative<AskReading>(read));
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0], "  " + question + "\n");
    ASSERT_EQ(s.searches.size(), searches_before + 1);
    EXPECT_EQ(s.searches.back(), std::make_pair(question, uint64_t{20}));
    const AskReading& r = std::get<AskReading>(read);
    EXPECT_EQ(r.hit.key, "pe_buck_ccm");
    // The name comes from the catalogue, not the reader's "Buck".
    EXPECT_EQ(r.hit.name, "Buck converter in continuous conduction");
    EXPECT_EQ(r.hit.score, 2.25f);
    // Rows come from request.inputs in order. The top-level "inputs" is ignored while the request
    // has its own, and the number 3 reads as "3".
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].name, "Vin");
    EXPECT_EQ(r.rows[0].value, "24");
    EXPECT_EQ(r.rows[0].unit, "V");
    EXPECT_EQ(r.rows[1].value, "3");
    EXPECT_EQ(r.target, std::optional<std::string>("dIL"));
    // The alternatives drop the reading's own key, the repeated a1 and the entry without a
    // capability, then keep six, so a7 is cut.
    EXPECT_EQ(keys_of(r.alternatives), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5", "a6"}));
    EXPECT_EQ(r.alternatives[0].name, "A1");
    // An alternative without a name shows its key.
    EXPECT_EQ(r.alternatives[1].name, "a2");
    EXPECT_EQ(r.outcome, "SOLVED");
    EXPECT_TRUE(r.answered);
    const AskReading copy = clone_ask_reading(r);
    EXPECT_EQ(copy.rows.size(), r.rows.size());
    EXPECT_EQ(copy.alternatives.size(), r.alternatives.size());

    // An incomplete reading: the answer's own inputs when the request has
    // none, the missing inputs, not answered; a capability outside the 20
    // best scores 0.
    s.ask_answer = parse(
        R"({"capability":"pe_zz","name":"Z","inputs":{"Vin":"24 V"},"request":{"inputs":[1]},"outcome":"NEEDS_INPUT",)"
        R"("needs":["Vout",5,"L"],"message":"Z needs Vout.","answer":null})");
    // request.inputs is not an object here, so rows come from the answer's top-level inputs. needs
    // keeps only the texts, so 5 is skipped. pe_zz is not among the search's results, so its score
    // is 0. Its name comes from the reader because the catalogue does not list it.
    AskOutcome partial = ask_in_words_using(kStandIn, question);
    ASSERT_TRUE(std::holds_alternative<AskReading>(partial));
    const AskReading& p = std::get<AskReading>(partial);
    EXPECT_EQ(p.hit.name, "Z");
    EXPECT_EQ(p.hit.score, 0.0f);
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].unit, "V");
    EXPECT_FALSE(p.target.has_value());
    EXPECT_EQ(p.needs, (std::vector<std::string>{"Vout", "L"}));
    EXPECT_EQ(p.message, "Z needs Vout.");
    EXPECT_FALSE(p.answered);

    s.ask_answer = parse(R"({"capability":"pe_buck_ccm","outcome":"AMBIGUOUS","answer":{"x":1}})");
    // answered stays false for an outcome other than SOLVED, even with an answer object present.
    EXPECT_FALSE(std::get<AskReading>(ask_in_words_using(kStandIn, question)).answered);

    // Failures: the reader's message only for AMBIGUOUS with a message.
    struct Failure {
        const char* answer;
        std::string message;
    };
    // With no capability, the ask fails. Only AMBIGUOUS with a non-empty message passes the
    // reader's message on. Every other failure, including an answer that is not an object, gives
    // kAskNotReadMessage.
    const Failure failures[] = {
        {R"({"outcome":"AMBIGUOUS","capability":null,"message":"Which one?","alternatives":[{"capability":"a1"}]})",
         "Which one?"},
        {R"({"outcome":"AMBIGUOUS","message":"","alternatives":[{"capability":"a1"}]})", std::string(kAskNotReadMessage)},
        {R"({"outcome":"OUT_OF_SCOPE","message":"Nothing here.","alternatives":[{"capability":"a1"}]})",
         std::string(kAskNotReadMessage)},
        {R"([1,2])", std::string(kAskNotReadMessage)},
    };
    for (const Failure& f : failures) {
        s.ask_answer = parse(f.answer);
        AskOutcome o = ask_in_words_using(kStandIn, question);
        ASSERT_TRUE(std::holds_alternative<AskFailure>(o)) << f.answer;
        EXPECT_EQ(std::get<AskFailure>(o).message, f.message) << f.answer;
    }

    // Eight alternatives: the first six in order, repeats kept.
    s.ask_answer = parse(
        R"({"outcome":"OUT_OF_SCOPE","alternatives":[{"capability":"a1"},{"capability":"a1"},{"capability":"a2"},)"
        R"({"capability":"a3"},{"capability":"a4"},{"capability":"a5"},{"capability":"a6"},{"capability":"a7"}]})");
    // In a failure, closest keeps repeats and the first six alternatives in order.
    AskOutcome eight = ask_in_words_using(kStandIn, question);
    EXPECT_EQ(keys_of(std::get<AskFailure>(eight).closest),
              (std::vector<std::string>{"a1", "a1", "a2", "a3", "a4", "a5"}));

    // No alternatives: the closest are the search's six best for the question.
    s.search_answers["ripple of a buck"] =
        R"([{"key":"k1","score":1},{"key":"k2","score":7},{"key":"k3"},{"key":"k4"},{"key":"k5"},{"key":"k6"},{"key":"k7"}])";
    s.ask_answer = parse(R"({"outcome":"OUT_OF_SCOPE","capability":null,"message":"m"})");
    AskOutcome searched = ask_in_words_using(kStandIn, "ripple of a buck");
    ASSERT_TRUE(std::holds_alternative<AskFailure>(searched));
    // With no alternatives, the closest come from a fresh search for the question at limit 6. They
    // are sorted by score (k2 at 7, k1 at 1, then the unscored in key order) and capped at six
    // even though seven came back.
    EXPECT_EQ(keys_of(std::get<AskFailure>(searched).closest),
              (std::vector<std::string>{"k2", "k1", "k3", "k4", "k5", "k6"}));
    EXPECT_EQ(s.searches.back(), std::make_pair(std::string("ripple of a buck"), uint64_t{6}));
}

}  // namespace
}  // namespace qv::desktop

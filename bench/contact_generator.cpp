/*
 * Makes the contacts of the benchmark database and loads them into a SQLite file. Each contact
 * starts as a record drawn by makeOwn from a random generator seeded with the seed and the
 * contact's number; make then overwrites a few fields when originalOf says the contact is a
 * planted copy of an earlier one. ensureContacts keeps a file whose record count already fits and
 * otherwise calls generateContacts, which deletes the old file, creates a new one and adds the
 * contacts in number order, one transaction per batch. Within makeOwn the draws follow one another
 * on a single generator, so adding, removing or moving a draw changes the fields drawn after it.
 */
#include "bench/contact_generator.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "data/dictionary.h"
#include "platform/runtime/time_number.h"
#include "platform/storage/database.h"
#include "platform/storage/sqlite_database.h"

namespace fs = std::filesystem;

namespace vx::bench {

namespace {

using storage::Error;

// splitmix64: small, fast and the same on every platform (the standard library's
// distributions are not), so a seed always gives the same file.
class Rng {
public:
    // Any state will do, 0 included, as next() adds its constant before it mixes.
    explicit Rng(std::uint64_t state) : m_state(state) {}
    // The state only counts up by an odd constant, so it runs through all 2^64 values before it
    // repeats; the shifts and multiplications turn that counter into scattered bits.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in 0 .. n-1.
    std::uint32_t below(std::uint32_t n) {
        // Scales the upper 32 bits to the range by multiplying instead of taking a remainder: with
        // upper bits 0x80000000 and n = 10 the product is 5 * 2^32, and the shift leaves 5. The
        // result stays below n, and n = 0 gives 0.
        return std::uint32_t(((next() >> 32) * std::uint64_t(n)) >> 32);
    }
    // Both ends are included: between(8, 17) is 8 + below(10), so 8 to 17. hi must not be less
    // than lo.
    int between(int lo, int hi) { return lo + int(below(std::uint32_t(hi - lo + 1))); }
    // True for p of the 100 equally likely values; a draw is used up whatever the answer.
    bool percent(int p) { return int(below(100)) < p; }
    // N comes from the array itself, so a table can grow or shrink without a count to keep up, but
    // a new length changes which entry a given draw lands on.
    template <size_t N>
    const char* pick(const char* const (&items)[N]) {
        return items[below(N)];
    }

private:
    // The helpers take the generator by reference so that their draws advance this state; a copy
    // would repeat the same values in the next field.
    std::uint64_t m_state;
};

// A table entry with its share. The shares are measured against the sum of the table, so the
// weights need not add up to exactly 1000.
struct Weighted {
    const char* text;
    int weight;  // per mille of the whole table
};

// Walks the table, taking each weight off the draw until it falls inside an entry. In kLeadCats a
// draw of 130 is past the 120 of the blank entry, leaves 10, and 10 < 50 picks "Hide"; draws 120
// to 169 all end there. Uses one draw, whatever the table's length.
template <size_t N>
const char* pickWeighted(Rng& rng, const Weighted (&items)[N]) {
    int total = 0;
    for (const auto& i : items) total += i.weight;
    int r = int(rng.below(std::uint32_t(total)));
    for (const auto& i : items) {
        if (r < i.weight) return i.text;
        r -= i.weight;
    }
    // Not reached with positive weights, since r starts below their sum; it gives the function a
    // value on every path.
    return items[N - 1].text;
}

// clang-format off
const char* const kFirstNames[] = {
    "James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David",
    "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas",
    "Sarah", "Charles", "Karen", "Christopher", "Lisa", "Daniel", "Nancy", "Matthew", "Betty",
    "Anthony", "Margaret", "Mark", "Sandra", "Donald", "Ashley", "Steven", "Kimberly", "Paul",
    "Emily", "Andrew", "Donna", "Joshua", "Michelle", "Kenneth", "Carol", "Kevin", "Amanda",
    "Brian", "Dorothy", "George", "Melissa", "Timothy", "Deborah", "Ronald", "Stephanie",
    "Jose", "Rebecca", "Juan", "Maria", "Luis", "Carmen", "Wei", "Mei", "Tran", "Priya",
};
// "O'Brien" brings an apostrophe, which makeOwn replaces in e-mail names, and the 21 characters of
// "Castellanos-Whitfield" make company names long enough to be cut.
const char* const kLastNames[] = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
    "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor",
    "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez",
    "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright",
    "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green", "Adams", "Nelson", "Baker", "Hall",
    "Rivera", "Campbell", "Mitchell", "Carter", "Roberts", "Gomez", "Phillips", "Evans",
    "Turner", "Diaz", "Parker", "Cruz", "Edwards", "Collins", "Reyes", "Stewart", "Morris",
    "Morales", "Murphy", "Cook", "Rogers", "Gutierrez", "Ortiz", "Morgan", "Cooper", "Peterson",
    "Bailey", "Reed", "Kelly", "Howard", "Ramos", "Kim", "Cox", "Ward", "Richardson", "O'Brien",
    "McAllister", "Vanderberg", "Castellanos-Whitfield",
};
const char* const kCompanyWords[] = {
    "Lone Star", "Blue Ridge", "Pioneer", "Summit", "Heritage", "Eagle", "Gulf Coast",
    "Prairie", "Red River", "Cedar", "Magnolia", "Frontier", "Liberty", "Pecan Valley",
    "Brazos", "Trinity", "Alamo", "Panhandle", "Big Sky", "Ozark", "Bayou", "Mesa", "Sunbelt",
    "Northgate", "Westside", "Allied", "Premier", "Quality", "Reliable", "First Choice",
};
const char* const kCompanyTrades[] = {
    "Plumbing", "Roofing", "Electric", "Auto Repair", "Dental Group", "Insurance Agency",
    "Realty", "Construction", "Landscaping", "Heating & Air", "Pest Control", "Printing",
    "Accounting", "Law Office", "Veterinary Clinic", "Family Medicine", "Bakery", "Cafe",
    "Hardware", "Motors", "Title Co", "Storage", "Logistics", "Machine Shop", "Pharmacy",
};
// The blank entry stands three times, so three companies in eight get no suffix. The others bring
// their own leading space, because the suffix is appended as it is.
const char* const kCompanySuffixes[] = {"", "", "", " LLC", " Inc", " Co", " & Sons", " Group"};
const char* const kStreets[] = {
    "Main", "Oak", "Elm", "Maple", "Cedar", "Pine", "Washington", "Lake", "Hill", "Park",
    "Walnut", "Mockingbird", "Preston", "Belt Line", "Spring Valley", "Greenville", "Ross",
    "Live Oak", "Bluebonnet", "Ranch", "Mill", "Church", "Commerce", "Industrial", "Airport",
    "Meadow", "Sunset", "Highland", "Forest", "River",
};
const char* const kStreetTypes[] = {"St", "Ave", "Rd", "Dr", "Ln", "Blvd", "Pkwy", "Ct", "Way", "Trl"};
const char* const kUnits[] = {"Suite 100", "Suite 210", "Ste 4B", "Apt 12", "Apt 305", "Unit C",
                              "Bldg 2", "PO Box 1187", "Floor 3"};

// One row ties together what must agree within a contact: the state, the first three ZIP digits
// and the area code of its phones.
struct City {
    const char* name;
    const char* state;
    int zip3;
    int area;
    int weight;  // per mille: the office's home state first
};
// zip3 is a number, so Boston's 21 stands for "021"; makeOwn pads it back to three digits.
const City kCities[] = {
    {"Dallas", "TX", 752, 214, 110}, {"Fort Worth", "TX", 761, 817, 70},
    {"Arlington", "TX", 760, 682, 35}, {"Plano", "TX", 750, 972, 40},
    {"Irving", "TX", 750, 972, 25}, {"Garland", "TX", 750, 469, 20},
    {"Denton", "TX", 762, 940, 15}, {"Houston", "TX", 770, 713, 60},
    {"San Antonio", "TX", 782, 210, 40}, {"Austin", "TX", 787, 512, 40},
    {"Waco", "TX", 767, 254, 12}, {"Tyler", "TX", 757, 903, 12},
    {"Lubbock", "TX", 794, 806, 10}, {"El Paso", "TX", 799, 915, 10},
    {"Corpus Christi", "TX", 784, 361, 8}, {"Wichita Falls", "TX", 763, 940, 6},
    {"Oklahoma City", "OK", 731, 405, 35}, {"Tulsa", "OK", 741, 918, 25},
    {"Norman", "OK", 730, 405, 8}, {"Shreveport", "LA", 711, 318, 15},
    {"Baton Rouge", "LA", 708, 225, 12}, {"New Orleans", "LA", 701, 504, 15},
    {"Little Rock", "AR", 722, 501, 15}, {"Fayetteville", "AR", 727, 479, 8},
    {"Albuquerque", "NM", 871, 505, 12}, {"Santa Fe", "NM", 875, 505, 5},
    {"Phoenix", "AZ", 850, 602, 18}, {"Tucson", "AZ", 857, 520, 8},
    {"Denver", "CO", 802, 303, 18}, {"Colorado Springs", "CO", 809, 719, 8},
    {"Kansas City", "MO", 641, 816, 14}, {"St. Louis", "MO", 631, 314, 12},
    {"Wichita", "KS", 672, 316, 8}, {"Omaha", "NE", 681, 402, 6},
    {"Memphis", "TN", 381, 901, 10}, {"Nashville", "TN", 372, 615, 12},
    {"Jackson", "MS", 392, 601, 6}, {"Birmingham", "AL", 352, 205, 8},
    {"Atlanta", "GA", 303, 404, 16}, {"Orlando", "FL", 328, 407, 12},
    {"Tampa", "FL", 336, 813, 12}, {"Miami", "FL", 331, 305, 12},
    {"Charlotte", "NC", 282, 704, 10}, {"Chicago", "IL", 606, 312, 14},
    {"Indianapolis", "IN", 462, 317, 6}, {"Columbus", "OH", 432, 614, 6},
    {"Los Angeles", "CA", 900, 213, 14}, {"San Diego", "CA", 921, 619, 8},
    {"Las Vegas", "NV", 891, 702, 8}, {"Salt Lake City", "UT", 841, 801, 5},
    {"Seattle", "WA", 981, 206, 6}, {"Portland", "OR", 972, 503, 5},
    {"New York", "NY", 100, 212, 8}, {"Boston", "MA", 21, 617, 4},
};

// Salesmen of unequal weight: a few carry most of the file.
const Weighted kSalesmen[] = {
    {"Mike Thompson", 90}, {"Sandra Reyes", 80}, {"Bill Carter", 70}, {"Jim Dawson", 65},
    {"Karen Holt", 60}, {"Tony Alvarez", 55}, {"Rick Stanton", 50}, {"Debbie Lang", 48},
    {"Greg Whitaker", 45}, {"Linda Marsh", 42}, {"Carlos Medina", 40}, {"Steve Pruitt", 38},
    {"Angela Brooks", 35}, {"Dave Kowalski", 32}, {"Pam Nguyen", 30}, {"Ron Fielding", 28},
    {"Terri Boyd", 25}, {"Hank Ellison", 22}, {"Julie Ortega", 20}, {"Marcus Bell", 18},
    {"Frank Delgado", 15}, {"Becky Sloan", 12}, {"Walt Hargrove", 10}, {"Nina Patel", 8},
    {"Christopher Montgomery-Blake", 5},  // longer than the 20 characters the browse keeps
};
const char* const kReps[] = {
    "MJT", "SLR", "BKC", "JDD", "KAH", "TRA", "RWS", "DML", "GPW", "LAM", "CJM", "SEP",
    "ABB", "DJK", "PTN", "RLF", "TMB", "HCE", "JRO", "MTB", "FXD", "BAS", "WEH", "NKP",
    "ADM", "OPS", "TMP", "VAC",
};
// The blank entry gives contacts without a category. "Hide" and "HOT" must keep this exact
// spelling, because the tab queries in customer_tab_sql.h compare LEADCAT with them case by case.
const Weighted kLeadCats[] = {
    {"", 120},         {"Hide", 50},      {"HOT", 30},         {"Warm", 200},
    {"Cold", 220},     {"Callback", 130}, {"Appointment", 60}, {"Customer", 120},
    {"Prospect", 60},  {"Do Not Call", 10},
};
const Weighted kStatuses[] = {
    {"", 150},           {"New", 220},     {"Contacted", 200}, {"Qualified", 110},
    {"Proposal Sent", 80}, {"Negotiating", 40}, {"Closed Won", 70}, {"Closed Lost", 60},
    {"No Answer", 50},   {"Dormant", 20},
};
// The name and the prefix sit in one row so that a contact's SID and its USER2 speak of the same
// source.
struct Source {
    const char* name;  // USER2, "Lead:"
    const char* sid;   // SID prefix
    int weight;
};
const Source kSources[] = {
    {"Web Form", "WEB", 220}, {"Referral", "REF", 180}, {"Trade Show", "TSH", 90},
    {"Cold Call", "CCL", 140}, {"Direct Mail", "MLR", 120}, {"Radio", "RAD", 50},
    {"Walk-in", "WLK", 40}, {"Yellow Pages", "YPG", 60}, {"Partner", "PRT", 70},
    {"Purchased List", "LST", 30},
};
const char* const kEmployers[] = {
    "Self-employed", "Retired", "City of Dallas", "Texas Instruments", "Baylor Scott & White",
    "AT&T", "American Airlines", "Lockheed Martin", "Dallas ISD", "State Farm", "Walmart",
    "Southwest Airlines", "Kroger", "US Postal Service", "Bell Helicopter", "Parkland Hospital",
    "Home Depot", "JPMorgan Chase", "Toyota North America", "UT Southwestern",
};
const char* const kInterests[] = {
    "Roof replacement", "Solar panels", "Windows & doors", "HVAC upgrade", "Siding",
    "Gutters", "Insulation", "Water heater", "Kitchen remodel", "Bath remodel", "Generator",
    "Fence", "Maintenance plan",
};
const char* const kBudgets[] = {"Under $2,500", "$2,500-$5,000", "$5,000-$10,000",
                                "$10,000-$25,000", "$25,000+", "Financing needed"};
const char* const kBestTimes[] = {"Mornings", "Afternoons", "Evenings after 6", "Weekends",
                                  "Lunch hour", "Any time", "Call wife first"};
const char* const kCampaigns[] = {"SPRING24-A", "SPRING24-B", "SUMMER24", "FALL24-HAIL",
                                  "WINTER24", "EXPO-DFW-24", "REFER-A-FRIEND", "RADIO-KRLD"};
const char* const kEmailDomains[] = {"gmail.com", "yahoo.com", "hotmail.com", "aol.com",
                                     "outlook.com", "sbcglobal.net", "att.net", "icloud.com"};
// Each remark is a full sentence without a line end; makeOwn joins them with blanks in the remarks
// and with newlines in the memo.
const char* const kRemarks[] = {
    "Wants a quote before the end of the month.",
    "Spoke with spouse; call back when both are home.",
    "Has an estimate from a competitor, price sensitive.",
    "Insurance claim pending after the hail storm.",
    "Prefers e-mail over phone calls.",
    "Referred by a neighbour on the same street.",
    "Asked about financing options and monthly payments.",
    "Not interested this year, try again next spring.",
    "Gate code 4471, dog in the back yard.",
    "Owns two rental properties, may want both done.",
};
// clang-format on

std::string cut(std::string s, size_t width) {
    // Cutting comes before trimming because the cut may itself end on a blank: "Lone Star" cut to
    // 5 is "Lone ", which then becomes "Lone". A text of blanks alone ends up empty.
    if (s.size() > width) s.resize(width);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Built as text so that leading zeros survive: four digits may well be "0042".
std::string digits(Rng& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += char('0' + rng.below(10));
    return s;
}

// padded(21, 3) gives "021". A value already wider than the width comes back whole, since the
// count of zeros is held at 0 or more.
std::string padded(int value, int width) {
    std::string s = std::to_string(value);
    return std::string(size_t(std::max(0, width - int(s.size()))), '0') + s;
}

// A ten-digit phone number in the area code given.
std::string phone(Rng& rng, int area) {
    // Three digits of area, three from 200 to 999 and four free ones, as in "2145550199". Only
    // digits are stored, and plantedKind relies on the length of exactly ten.
    return padded(area, 3) + std::to_string(rng.between(200, 999)) + digits(rng, 4);
}

// Keeps to the number ranges in which a social security number can lie: no part is all zeros, and
// the area is neither 666 nor 900 and up. Parts 7, 4 and 52 give "007040052", nine digits without
// dashes.
std::string ssn(Rng& rng) {
    int area = rng.between(1, 899);
    if (area == 666) area = 667;
    return padded(area, 3) + padded(rng.between(1, 99), 2) + padded(rng.between(1, 9999), 4);
}

// The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can be.
// upper() does the same.
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The same company always has the same main line, so that some contacts share phone 1.
std::string companyPhone(const std::string& company, int area) {
    // Hashes the name byte by byte and seeds a generator of its own with the result, so no draw is
    // taken from the contact's generator. The last seven digits follow from the name alone, while
    // the area code is the caller's: contacts of one company in two cities share the seven digits
    // but not the area.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : company) h = (h ^ c) * 1099511628211ull;
    Rng rng(h);
    return phone(rng, area);
}

}  // namespace

runtime::DayNumber ContactGenerator::referenceDay() { return runtime::dayFromDate(2025, 1, 15); }

// Only stores its arguments; no duplicates are planted until plantDuplicates sets a share.
ContactGenerator::ContactGenerator(std::uint64_t seed, runtime::DayNumber today)
    : m_seed(seed), m_today(today) {}

namespace {

// Which one thing a copy of `first` shares with it, by turns from `pid`, the next one
// when the original has none: 0 the phone, 1 the e-mail, 2 company and name, 3 the
// name with a slip and the city; -1 when it has none of them.
int plantedKind(std::int64_t pid, const storage::Record& first) {
    namespace con = data::con;
    // Starts at pid % 4 and tries each kind once. For pid 6 the order is 2, 3, 0, 1, so an
    // original without a company falls through to the slip in the name. The answer depends on the
    // arguments alone, which lets originalOf and make ask separately and agree.
    for (int kind = int(pid % 4), tries = 0; tries < 4; ++tries, kind = (kind + 1) % 4) {
        // make splits the number as three, three and four digits, which needs all ten.
        if (kind == 0 && first.text(con::TP1).size() == 10) return 0;
        if (kind == 1 && !first.text(con::EMAIL).empty()) return 1;
        if (kind == 2 && !first.text(con::COMPANY).empty() && !first.text(con::CONTACT).empty())
            return 2;
        // Eight characters leave room for the swap, which starts at the third from the end and
        // stops at index 2.
        if (kind == 3 && first.text(con::CONTACT).size() >= 8 && !first.text(con::CITY).empty())
            return 3;
    }
    return -1;
}

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Decides from the seed and the number alone whether a contact is a copy, and of which one,
// without any list of earlier contacts. It builds the candidate original to see whether there is
// something to share; if not, the contact stays an ordinary one, so the share of copies can fall
// below the per mille asked for.
std::int64_t ContactGenerator::originalOf(std::int64_t pid) const {
    // Contact 1 has nothing before it, and pid - 1 would be a zero divisor below.
    if (m_plantPerMille <= 0 || pid < 2) return 0;
    // Mixed with other constants than in makeOwn, so this decision has its own stream: planting
    // duplicates leaves the contact's own draws as they were.
    Rng rng(m_seed ^ 0xD1B54A32D192ED03ull ^ std::uint64_t(pid) * 0xA24BAED4963EE407ull);
    if (int(rng.below(1000)) >= m_plantPerMille) return 0;
    // Picks from 1 to pid - 1: for pid 5 the remainder is 0 to 3 and the original 1 to 4. As it is
    // smaller than pid, the recursion between make and originalOf comes to an end.
    const std::int64_t original = 1 + std::int64_t(rng.next() % std::uint64_t(pid - 1));
    storage::Record first;
    make(original, first);
    return plantedKind(pid, first) < 0 ? 0 : original;
}

// Builds the contact's own record first and then overwrites just the fields that the copy shares,
// so a planted duplicate differs from its original in nearly everything else. The original is made
// by make too, so it may itself be a copy, and what is shared is its finished value.
void ContactGenerator::make(std::int64_t pid, storage::Record& out) const {
    namespace con = data::con;
    const std::int64_t original = originalOf(pid);
    makeOwn(pid, out);
    if (original == 0) return;
    storage::Record first;
    make(original, first);
    switch (plantedKind(pid, first)) {
        case 0: {
            const std::string& d = first.text(con::TP1);
            // "2145550199" becomes "(214) 555-0199" in the second phone field, while the contact
            // keeps its own first phone.
            out.values[con::TP2] = "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6);
            break;
        }
        case 1:
            out.values[con::EMAIL] = upper(first.text(con::EMAIL));
            break;
        case 2:
            // Name and company change case in opposite directions, so a match on either has to
            // ignore case.
            out.values[con::CONTACT] = upper(first.text(con::CONTACT));
            out.values[con::COMPANY] = lower(first.text(con::COMPANY));
            break;
        case 3: {
            // A slip of the keyboard late in the name: two letters swapped.
            std::string name = first.text(con::CONTACT);
            // Starts with the third and second characters from the end and moves left until both
            // are letters and differ, since swapping equal letters would change nothing. "James
            // Smith" starts at the "i" and becomes "James Smtih". Index 2 is the lower limit, so
            // the swap stays inside the name.
            size_t at = name.size() - 3;
            while (at > 2 && (!std::isalpha(static_cast<unsigned char>(name[at])) ||
                              !std::isalpha(static_cast<unsigned char>(name[at + 1])) ||
                              name[at] == name[at + 1]))
                --at;
            std::swap(name[at], name[at + 1]);
            out.values[con::CONTACT] = name;
            out.values[con::CITY] = first.text(con::CITY);
            break;
        }
        // Not reached: originalOf has already returned 0 when plantedKind gives -1.
        default:
            break;
    }
}

// Fills every column from one generator, in the order of the code. Fields whose chance does not
// come up keep the 0 or empty text they start with, which gives the file its blank values.
void ContactGenerator::makeOwn(std::int64_t pid, storage::Record& out) const {
    namespace con = data::con;
    const auto& def = data::contactsDef().table;
    // Multiplication binds before the xor, so seed and number are each spread over 64 bits and
    // then combined; neighbouring numbers start from distant states.
    Rng rng(m_seed * 0x100000001B3ull ^ std::uint64_t(pid) * 0x9E3779B97F4A7C15ull);

    // The caller may pass the same record again and again, as generateContacts does, so each value
    // is reset to one of its column's type before anything is drawn; otherwise a blank field would
    // keep the previous contact's value.
    out.values.resize(def.columns.size());
    out.position = 0;
    out.version = 0;
    out.memosRead = true;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].type == storage::ColumnType::Integer)
            out.values[i] = std::int64_t(0);
        else
            out.values[i] = std::string();
    }
    // Text columns go through here so that no value exceeds its column's width or ends in a blank.
    // The memo fields further down are assigned directly and are not cut.
    auto set = [&](int field, std::string value) {
        out.values[size_t(field)] =
            cut(std::move(value), size_t(def.columns[size_t(field)].maxChars));
    };
    auto setNumber = [&](int field, std::int64_t v) { out.values[size_t(field)] = v; };

    setNumber(con::PID, pid);

    // Who: a person, sometimes with a middle initial, and for two in three a company.
    const std::string first = rng.pick(kFirstNames);
    // Both names are drawn even if the contact field stays blank, because the e-mail address below
    // is built from them.
    const std::string last = rng.pick(kLastNames);
    if (rng.percent(97)) {
        std::string middle =
            rng.percent(10) ? std::string(1, char('A' + rng.below(26))) + ". " : "";
        set(con::CONTACT, first + " " + middle + last);
    }
    // Stays empty for the contacts without a company; the phone and e-mail steps test it.
    std::string company;
    if (rng.percent(65)) {
        company = rng.percent(40)
                      ? std::string(rng.pick(kLastNames)) + " " + rng.pick(kCompanyTrades)
                      : std::string(rng.pick(kCompanyWords)) + " " + rng.pick(kCompanyTrades);
        company += rng.pick(kCompanySuffixes);
        // Cut before the main line is derived from it, so the hash sees the shortened name.
        // "Castellanos-Whitfield Veterinary Clinic" becomes "Castellanos-Whitfield Veterina" with
        // or without a suffix, and so has one number.
        company = cut(company, 30);
        set(con::COMPANY, company);
    }

    // Where: mostly the office's home region.
    int total = 0;
    for (const auto& c : kCities) total += c.weight;
    // The same walk as in pickWeighted, but it keeps the whole row. A draw of 185 loses 110 for
    // Dallas and 70 for Fort Worth, and the remaining 5 falls in Arlington. The city is chosen
    // even when the address stays blank, since its area code goes into the phones.
    int r = int(rng.below(std::uint32_t(total)));
    const City* city = &kCities[0];
    for (const auto& c : kCities) {
        if (r < c.weight) {
            city = &c;
            break;
        }
        r -= c.weight;
    }
    if (rng.percent(95)) {
        set(con::AD1, std::to_string(rng.between(100, 19999)) + " " + rng.pick(kStreets) + " " +
                          rng.pick(kStreetTypes));
    }
    if (rng.percent(12)) set(con::AD2, rng.pick(kUnits));
    if (rng.percent(97)) {
        set(con::CITY, city->name);
        set(con::STATE, city->state);
        // For Boston and a draw of 7 this gives "021" + "07" = "02107"; one in ten gets four more
        // digits, as in "02107-0342".
        std::string zip = padded(city->zip3, 3) + padded(rng.between(1, 99), 2);
        if (rng.percent(10)) {
            zip += '-';
            zip += digits(rng, 4);
        }
        set(con::ZIP, zip);
    }

    // Phones: ten digits; a company's contacts often give its main line.
    if (rng.percent(92)) {
        set(con::TP1, !company.empty() && rng.percent(30) ? companyPhone(company, city->area)
                                                          : phone(rng, city->area));
        // An extension is drawn only for a contact that has the phone, so none stands without its
        // number.
        if (rng.percent(4)) set(con::TP1E, std::to_string(rng.between(10, 9999)));
    }
    if (rng.percent(35)) {
        set(con::TP2, phone(rng, city->area));
        if (rng.percent(2)) set(con::TP2E, std::to_string(rng.between(10, 999)));
    }
    if (rng.percent(15)) {
        set(con::FAX, phone(rng, city->area));
        if (rng.percent(1)) set(con::FAXE, std::to_string(rng.between(1, 99)));
    }
    if (rng.percent(55)) {
        // Without a company the && stops before the draw, so such a contact uses one draw fewer
        // here. The company-like domain comes from a fresh word and need not match the contact's
        // own company.
        std::string domain = !company.empty() && rng.percent(40)
                                 ? lower(std::string(rng.pick(kCompanyWords))) + ".com"
                                 : std::string(rng.pick(kEmailDomains));
        std::string name = lower(first) + (rng.percent(50) ? "." : "") + lower(last);
        // Blanks and apostrophes would not do in an address: "O'Brien" turns into "o_brien", and
        // "lone star.com" into "lone-star.com".
        for (auto& c : name)
            if (c == ' ' || c == '\'') c = '_';
        for (auto& c : domain)
            if (c == ' ') c = '-';
        set(con::EMAIL, name + "@" + domain);
    }

    // Borrower details of the people who asked for financing.
    if (rng.percent(80)) set(con::PRISSN, ssn(rng));
    // 9125 to 29199 days before today, an age of roughly 25 to 80 years, with leap days left out
    // of the count. Without a draw the field stays 0.
    if (rng.percent(70)) setNumber(con::DOB, m_today - (25 * 365 + int(rng.below(55 * 365))));
    // The second borrower's number and birth date come together or not at all; the age here runs
    // from about 22 to 77 years.
    if (rng.percent(25)) {
        set(con::COBORSSN, ssn(rng));
        setNumber(con::COBORDOB, m_today - (22 * 365 + int(rng.below(55 * 365))));
    }
    if (rng.percent(55)) set(con::EMP, rng.pick(kEmployers));
    if (rng.percent(35)) set(con::WRKPH, phone(rng, city->area));
    if (rng.percent(12)) set(con::SPOUSEWRKPH, phone(rng, city->area));

    // The sales side: category, status, salesman, last rep, lead source.
    set(con::LEADCAT, pickWeighted(rng, kLeadCats));
    set(con::STATUS, pickWeighted(rng, kStatuses));
    if (rng.percent(97)) set(con::USER1, pickWeighted(rng, kSalesmen));
    if (rng.percent(78)) set(con::LASTREP, rng.pick(kReps));
    int srcTotal = 0;
    for (const auto& s : kSources) srcTotal += s.weight;
    // One more weighted walk, since both the name and the prefix of the row are needed. The two
    // fields are then left blank independently, but where both stand they agree, as "REF-0481937"
    // and "Referral" do.
    int sr = int(rng.below(std::uint32_t(srcTotal)));
    const Source* source = &kSources[0];
    for (const auto& s : kSources) {
        if (sr < s.weight) {
            source = &s;
            break;
        }
        sr -= s.weight;
    }
    if (rng.percent(90)) set(con::SID, std::string(source->sid) + "-" + digits(rng, 7));
    if (rng.percent(85)) set(con::USER2, source->name);
    if (rng.percent(60)) set(con::USER3, rng.pick(kInterests));
    if (rng.percent(45)) set(con::USER4, rng.pick(kBudgets));
    if (rng.percent(35)) set(con::USER5, rng.pick(kBestTimes));
    if (rng.percent(25)) set(con::USER6, rng.pick(kCampaigns));

    // Dates: seven in ten have a recall date, most of them already past; last calls
    // over the past two and a half years.
    if (rng.percent(70)) {
        // Past dates lie 1 to 540 days back, the others from today to 120 days ahead. Of all
        // contacts that is 42 in 100 overdue, 28 due today or later and 30 without a date, whose
        // RCDATE of 0 the RecallDate tab filters out.
        int offset = rng.percent(60) ? -rng.between(1, 540) : rng.between(0, 120);
        setNumber(con::RCDATE, m_today + offset);
        // A recall time is given only along with a date, on the quarter hour from 8:00 to 17:45.
        if (rng.percent(60))
            setNumber(con::RCLTIME,
                      runtime::timeFromHms(rng.between(8, 17), 15 * rng.between(0, 3)));
    }
    // 0 to 899 days back, so a last call may be today but never later.
    if (rng.percent(80)) setNumber(con::LCL, m_today - int(rng.below(900)));

    // Notes: a quarter carry remarks, a few a status note or a long memo.
    if (rng.percent(25)) {
        // One to three remarks in a row; each is drawn on its own, so one can occur twice.
        std::string remarks = rng.pick(kRemarks);
        int more = rng.between(0, 2);
        for (int i = 0; i < more; ++i) remarks += std::string(" ") + rng.pick(kRemarks);
        out.values[con::REMARKS] = remarks;
    }
    // Draws a status of its own for the note, independent of the one in the STATUS field.
    if (rng.percent(10))
        out.values[con::STATUSMEMO] =
            std::string(pickWeighted(rng, kStatuses)) + ": " + rng.pick(kRemarks);
    if (rng.percent(4)) {
        std::string memo;
        int lines = rng.between(3, 8);
        // Three to eight lines, each ended by a newline, the last one too.
        for (int i = 0; i < lines; ++i) memo += std::string(rng.pick(kRemarks)) + "\n";
        out.values[con::MEMO] = memo;
    }

    // Three in ten came in by an import, the lead import or a transfer over the past
    // twelve weeks; the rest were entered by hand and carry no import date. Drawn last,
    // so that every other field is what files made before it hold.
    if (rng.percent(30)) setNumber(con::IMPDATE, m_today - int(rng.below(12 * 7)));
}

// Replaces the file without looking at what it holds. On an error it returns at once: batches
// committed earlier stay in the file, and of the result only the path is newly set. A file left
// short this way has the wrong record count, so the next ensureContacts makes it anew.
Error generateContacts(const std::string& directory, std::int64_t count, GeneratedFile& result,
                       const GenerateProgress& progress, const ContactGenerator& generator) {
    const auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    // Errors of this call and of the two removals go into ec and are not looked at, since a
    // missing file is normal here; what counts is whether create and open succeed.
    fs::create_directories(directory, ec);
    auto db = storage::openSqliteDatabase(directory);
    storage::DataFile* file = db->file(data::contactsDef().table);
    result.path = file->path();
    fs::remove(result.path, ec);
    // SQLite could take a journal left by an interrupted run for one that belongs to the new file
    // and roll its pages back into it, so it goes together with the file.
    fs::remove(result.path + "-journal", ec);

    Error e = file->create();
    if (e.ok()) e = file->open(storage::OpenMode::ReadWriteShared);
    if (!e.ok()) return e;
    // Nineteen keys grow at random places; with the engine's default 2 MB cache a large
    // transaction spills pages (and syncs the journal) over and over. Loading only.
    if (auto* sq = dynamic_cast<storage::sqlite::SqliteDatabase*>(db.get()))
        sq->exec("PRAGMA \"" + data::contactsDef().label + "\".cache_size = -1048576");

    constexpr std::int64_t kBatch = 100000;
    storage::Record rec;
    // The inner loop advances pid, so the outer one has no step of its own. A count of 250000
    // makes transactions of 100000, 100000 and 50000 contacts; a count of 0 leaves an empty file.
    for (std::int64_t pid = 1; pid <= count;) {
        // No other station shares the file being made; a busy machine may take minutes
        // over one batch, which a shorter limit would break off.
        storage::Transaction tx(*db, {file}, std::chrono::minutes(10));
        if (!tx.beginError().ok()) return tx.beginError();
        for (std::int64_t i = 0; i < kBatch && pid <= count; ++i, ++pid) {
            generator.make(pid, rec);
            e = file->add(rec);
            if (!e.ok()) return e;
        }
        e = tx.commit();
        if (!e.ok()) return e;
        // pid is already one past the last contact added. The call comes after the commit, so the
        // number reported is of contacts really in the file.
        if (progress) progress(pid - 1);
    }
    file->close();

    result.rows = count;
    result.reused = false;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Taken after the close, when the engine has finished with the file. If the size cannot be
    // read, the overload with ec does not throw but gives the largest uintmax_t value.
    result.bytes = fs::file_size(result.path, ec);
    return {};
}

// Only the number of records decides whether a file is kept, not its contents: a change to the
// tables or draws above does not by itself lead to a new file. A new file comes from the default
// generator, with the default seed and no planted duplicates.
Error ensureContacts(const std::string& directory, std::int64_t count, GeneratedFile& result,
                     const GenerateProgress& progress) {
    {
        // Lives in a block of its own so that this database object is gone before generateContacts
        // opens another one on the directory and deletes the file.
        auto db = storage::openSqliteDatabase(directory);
        storage::DataFile* file = db->file(data::contactsDef().table);
        result.path = file->path();
        // A file that is missing or cannot be opened is no error here; it simply leads to
        // generating.
        if (file->open(storage::OpenMode::ReadWriteShared).ok()) {
            const std::int64_t rows = file->recordCount();
            file->close();
            if (rows == count) {
                std::error_code ec;
                result.rows = rows;
                result.reused = true;
                result.seconds = 0;
                result.bytes = fs::file_size(result.path, ec);
                return {};
            }
        }
    }
    return generateContacts(directory, count, result, progress);
}

}  // namespace vx::bench

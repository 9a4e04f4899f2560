#pragma once
// The filter design record and everything computed from it: orders, prototypes, transformations,
// CAM limits, the response, the CAM clock and the stage plan. No Qt: the program and the command
// text only read the results.
#include "filter/design/Complex.h"

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

// Frequencies are entered in kHz and computed in rad/s.
constexpr double kRadPerKHz = 6283.1853071796;
constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 6.2831853071796;
constexpr double kKHzPerRad = 0.000159154943091895;

// Largest number of realised poles for which a section table is built (the CAMs stop far below).
constexpr long long kMaxTablePoles = 1000;

enum FilterTypes { LowPass = 0, HighPass = 1, BandPass = 2, BandStop = 3 };
// Band-pass or band-stop.
inline bool isBand(int filterType)
{
    return filterType == BandPass || filterType == BandStop;
}
enum Approximations { Butterworth = 0, Chebyshev = 1, InverseChebyshev = 2, Elliptic = 3, Bessel = 4 };

struct SectionCoefficients
{
    double s2 = 0.0;
    double s1 = 0.0;
    double s0 = 0.0;
};

struct BesselStageTable
{
    static constexpr int kCapacity = 160;
    std::vector<double> Fo = std::vector<double>(kCapacity, 0.0);
    std::vector<double> G = std::vector<double>(kCapacity, 0.0);
    std::vector<double> Q = std::vector<double>(kCapacity, 0.0);
    int Count = 0;
};

struct FrequencyResponse
{
    std::vector<double> Frequency;   // Hz
    std::vector<double> MagnitudeVV; // V/V
    std::vector<double> MagnitudeDb;
    std::vector<double> Phase;      // degrees
    std::vector<double> GroupDelay; // ms
    double GroupDelayPeak = 0.0;
    std::vector<double> XPosition; // sheet units
    double LowestFrequency = 0.0;
    double DbFloor = 0.0;
    int DecadeCount = 0;
    int PhaseMinUnits = 0;
    int PhaseMaxUnits = 0;
    int PointCount = 0; // before the grid: doubles per array; after: index of the last point
};

struct FilterDesign
{
    // What the user asks of the filter, as the computation sees it (high-pass corner and stop in the low
    // slots).
    int FilterType = LowPass;
    int Approximation = Butterworth;
    double CornerLow = 1.0, CornerHigh = 20.0, StopLow = 2.0, StopHigh = 10.0; // kHz
    double PassbandRipple = 3.0;
    double StopbandAttenuation = 30.0;
    double PassbandGain = 0.0;
    double MasterClock = 16000000.0; // Hz
    double CamClock = 0.0;           // kHz
    int OverrideCamClock = 0;
    int SmallSignal = 0;
    double MaxInputVoltage = 4.0; // the largest input the user plays, V
    int ParameterError = 0;

    std::array<int, 5> Orders{};
    bool BesselLimited = false;           // the Bessel estimate was cut to 8 poles
    std::array<std::string, 5> PolesText; // boxes 1026 to 1030
    std::array<std::string, 5> ChipsText; // boxes 1043 to 1047
    std::string MessageLine;

    // Section table.
    std::vector<SectionCoefficients> Numerators;
    std::vector<SectionCoefficients> Denominators;
    int TableSize = 0; // doubles per table
    double GainConstant = 1.0;
    BesselStageTable BesselStages;

    FrequencyResponse Response;

    // Plot inputs.
    double PlotLeft = 6.0, PlotRight = 92.0, PlotTop = 2.0, PlotBottom = 90.0;
    int Decades = 3;
    int TopDecade = 0;
    double DecadeOffset = 0.0;
    double DecadeWidth = 0.0;

    // CAM clock.
    double SectionFreqMin = 0.0, SectionFreqMax = 0.0; // kHz
    int SystemClockDivisor = 1;
    int Clock0Divisor = 1;
    std::string CamClockText;
    int YellowControl = 0; // 1015 when the CAM clock field is yellow, else 0
    int CamClockWarningArmed = 1;

    // Set by the last Recompute.
    bool DesignValid = false; // a response and stage table of the chosen approximation exist
};

// ---- Orders (estimation and the elliptic integral) ----
double CompleteEllipticK(double k);
bool EstimateOrders(FilterDesign& d);
// A Chips box's text for a count of chips: "#" follows a count above the chips VEMO takes.
std::string ChipsBoxText(long long chips);
// The realised poles of an approximation at its current order (twice the order for band types).
long long RealisedPoles(const FilterDesign& d, int approximation, int order);

// ---- Prototypes ----
double IncompleteEllipticF(double x, double kc);
struct SnCnDn
{
    double sn, cn, dn;
};
SnCnDn JacobiSnCnDn(double u, double kappa);
void BuildPrototypeSections(FilterDesign& d, int approximation);
void ButterworthSections(FilterDesign& d);
void ChebyshevSections(FilterDesign& d);
void InverseChebyshevSections(FilterDesign& d);
void EllipticSections(FilterDesign& d);

// ---- Bessel prototype ----
double IntegerPower(double x, int k);
int FindPolynomialRoots(int m, const std::vector<Complex>& a, Complex& x, double epsStep, double epsErr,
                        int limit);

class FilterPrototype
{
public:
    explicit FilterPrototype(int n) : order(n) {}
    virtual ~FilterPrototype() = default;

    void ScalePrototype(double f, int filterType);
    Complex GetPole(int i) const;

    int order;
    int PoleCount = 0, ZeroCount = 0;
    std::vector<Complex> Poles, Zeros; // from 1; entry 0 unused
    int ScaledPoleCount = 0, ScaledZeroCount = 0;
    std::vector<Complex> ScaledPoles, ScaledZeros;
    int IsScaled = 0;
    double ScaleFactor = 0.0;
    double Gain = 1.0;
};

class BesselPrototype : public FilterPrototype
{
public:
    // Orders 2 to 8 only; anything else, or a root search that fails, leaves ok() false.
    BesselPrototype(int n, bool plain);
    bool ok() const { return valid_; }

private:
    bool valid_ = false;
};

// ---- Transformations and CAM limits ----
struct ComplexPair
{
    Complex r1, r2;
};
ComplexPair SolveComplexQuadratic(Complex A, Complex B, Complex C);
void TransformSections(FilterDesign& d, int approximation);
void LowpassToLowpass(FilterDesign& d, double w0, int approximation);
void LowpassToHighpass(FilterDesign& d, double w0, int approximation);
void LowpassToBandpass(FilterDesign& d, double B, double w0, int approximation);
void LowpassToBandstop(FilterDesign& d, double B, double w0, int approximation);

enum class StageForm { Plain, Notch, Bessel };
// What one section of the table asks of its CAM.
struct StageQuantities
{
    bool firstOrder = false;
    StageForm form = StageForm::Plain;
    int filt = 0;
    double Fo = 0.0, G = 0.0, Q = 0.0, Glow = 0.0, Ghigh = 0.0;
    double key = 0.0;
};
StageQuantities SectionStage(const FilterDesign& d, int approximation, int section);
int CheckCamLimits(const FilterDesign& d, int approximation);
void ScanSectionFrequencies(FilterDesign& d);
void BuildBesselStages(FilterDesign& d, const FilterPrototype& prototype);
// The same into stages, whose Count is set.
void BuildBesselStages(const FilterDesign& d, const FilterPrototype& prototype, BesselStageTable& stages);

// ---- Response ----
void BuildFrequencyGrid(FilterDesign& d);
void ComputeResponse(FilterDesign& d);
void ComputeBesselResponse(const FilterPrototype& prototype, FrequencyResponse& response, double G,
                           int filterType);

class PhaseUnwrapper
{
public:
    // continued false starts a new curve at value; true adds whole turns as needed.
    void UnwrapPhase(bool continued, double& value);

private:
    double offset_ = 0.0;
    double previous_ = 0.0;
};

// ---- Recompute driver, CAM clock and stage plan ----
// The type the design is built as: Bessel has no band transformation, a band type is designed as
// low-pass at CornerLow.
int DesignType(const FilterDesign& d);
// Sets TopDecade and DecadeOffset; false (nothing changed) when the master clock is not a positive
// finite number.
bool ComputeFrequencyTop(FilterDesign& d);
// The divisor values of the clock search, both divisors alike: 1, then the even numbers up to 510.
constexpr int kClockDivisorCount = 256;
constexpr int ClockDivisorAt(int i)
{
    return i == 0 ? 1 : 2 * i;
}
// Chooses the divisors and the CAM clock text; true when the clock warning is due now.
bool ChooseCamClock(FilterDesign& d);
void FillPolesAndChips(FilterDesign& d, bool limitFlag);

struct RecomputeResult
{
    bool curves = false;          // curves may be drawn
    bool camClockYellow = false;  // the CAM clock field is painted yellow
    bool clockWarningDue = false; // the CAM clock warning is to be shown now
};
RecomputeResult Recompute(FilterDesign& d);

struct PlannedStage
{
    int section = 0;
    const char* cam = "FILTERBIQUAD"; // or "FILTERBILINEAR"
    StageQuantities values;
    int chip = 0; // chip index of the stage
    int slot = 0; // 0 to 3 on its chip
    bool hold = false; // the chip's last stage, driving its output cell through a sample-and-hold
};
// A stage whose output takes a second value on the other clock phase (the unswitched input capacitor of
// the high-pass and notch forms): an output cell it drives passes both values on.
bool ChangesOnBothPhases(const StageQuantities& q);
// Chips and slots in stage order, four CAMs to a chip. A chip whose last stage changes on both phases
// ends in a sample-and-hold, which takes a CAM's place: the stage that would be its fourth goes on to
// the next chip.
void AssignChips(std::vector<PlannedStage>& plan);
// Stages of the chosen approximation in stage order; empty when the design is not valid.
std::vector<PlannedStage> BuildStagePlan(const FilterDesign& d);
// Stages of any approximation: from the section table as it stands, which must be that approximation's,
// built and transformed (its order as the transformation leaves it), or for Bessel from bessel.
std::vector<PlannedStage> BuildStagePlan(const FilterDesign& d, int approximation,
                                         const BesselStageTable& bessel);
// The chips a plan is built on.
int PlanChipCount(const std::vector<PlannedStage>& plan);

// ---- Command text ----
constexpr int kMaxChips = 20;
inline constexpr const char* kDesignTooBig = "ERROR Design is too big!";
inline constexpr const char* kTooLargeMessage =
    "Filter implemetation is too large\nQuorlex Designer can handle a maximum of 20 chips";
const char* TargetChipName(int targetChip);
std::string CamClockPrefix();
std::string FormatCamValues(double Fo, double G, double Q);
std::string MakeChipCommands(const FilterDesign& d, int targetChip, int chip);
// Nets of one chip holding camCount stages, whose last stage is nextStage - 1; with hold that stage
// reaches the output cell through the chip's sample-and-hold.
std::string MakeNetCommands(int chip, int camCount, int nextStage, bool hold = false);
// The whole circuit in the automation command language, or kDesignTooBig for more than 20 chips or a
// design without stages (not built) (the caller shows the message). Numbers are written in the C locale.
std::string BuildCamCommands(const FilterDesign& d, int targetChip, const std::string& productVersion);

// ---- The designer's notes on the built circuit ----
// The CAMs' output swing, and how far a stage may pass it before it is named.
constexpr double kCamSwingVolts = 4.0;
constexpr double kSwingMarginDb = 0.2;
// How far the response at the pins may leave the design in a pass band before it is told, and how far a
// stop edge may fall short of the attenuation asked.
constexpr double kPassBandToleranceDb = 0.5;
constexpr double kStopEdgeToleranceDb = 1.0;
// The highest CAM clock the notes propose (the recommended limit of the CAM clock warning), Hz.
constexpr double kHighestProposedCamClockHz = 4.0e6;
// The response of a stage as its values describe it, at a frequency in Hz.
std::complex<double> StageResponse(const StageQuantities& q, double hz);
// The response of a stage as its switched-capacitor CAM realises it, sampled at the CAM clock fcamHz, on
// the phase the next stage reads: the poles of Fo and Q mapped through z = exp(sT), the zeros of its form
// (none for a low-pass, two at z = 1 for a high-pass, one for a band-pass, a pair on the unit circle at
// Fo sqrt(Glow/Ghigh) for a notch), and its gain where the CAM states it: at DC for a low-pass and a notch,
// at half the clock for a high-pass, at the peak for a band-pass.
std::complex<double> SampledStageResponse(const StageQuantities& q, double hz, double fcamHz);
// The gain (dB) of an output that holds each sample for a period of the CAM clock, at a frequency.
double HeldOutputDb(double hz, double fcamHz);
// The CAM clock of the design's chips, Hz.
double CamClockHz(const FilterDesign& d);
// The plan with the values VEMO reports for each stage in its answer to "CAMQueryParameters" in place of
// the requested ones; a stage the answer does not name keeps its request.
std::vector<PlannedStage> RealisedStages(const FilterDesign& d, const std::string& reply);
// The largest gain (dB) from the first stage's input to an op-amp's output over every frequency up to
// half the CAM clock, where it lies (Hz) and what it is there: a peak, the gain at DC (where it is
// largest towards the low end) or at half the clock.
struct GainTop
{
    enum Kind { Peak, AtDc, AtHalfClock };
    double db = -HUGE_VAL;
    double hz = 0.0;
    Kind kind = Peak;
};
// The output's top and integrator A's (none, db -HUGE_VAL, for a first-order stage) of each stage.
struct StagePeak : GainTop
{
    GainTop inner;
};
std::vector<StagePeak> StagePeakGains(const FilterDesign& d, const std::vector<PlannedStage>& plan);
// The designer's notes on what the circuit cannot give, one line for each, from the stages' sampled
// responses (their values as the reply reports them, else as requested):
// - in each pass band below half the CAM clock, where the response at the last chip's pins rises or
//   droops past kPassBandToleranceDb against the design, by how much, and each cause's share there: the
//   sampled stages, the realised values and the held output (for a pass band open above, where the
//   output is 3 dB under the design);
// - each stop edge below half the clock where the pins fall short of the attenuation asked (or the
//   design's, where it gives less) by more than kStopEdgeToleranceDb, with the same shares;
// - where the sampled stages and the hold alone leave the design so, the CAM clock that the master clock's
//   divisors give (up to kHighestProposedCamClockHz, within every stage's Fo range) that brings them
//   within the tolerances, or that none does;
// - unless the design is made for small signals, every stage with an op-amp that a sine below the form's
//   Max Input V takes to the CAMs' swing at some frequency: the input level from which it clips, which
//   op-amp, its gain and where.
// Empty for a design not built.
std::string CircuitNotes(const FilterDesign& d, const std::string& reply = {});
// The heading the notes stand under in the box after Send Data, and the box's caption when VEMO found
// no parameter errors.
inline constexpr const char* kNotesHeading = "What the circuit QuorlexFilter built cannot give:";
inline constexpr const char* kNotesCaption = "QuorlexFilter: Notes on the Circuit";
inline constexpr const char* kParameterErrorsCaption = "QuorlexDesigner has detected Parameter Errors";

// ---- Parameter reply ----
// Walks VEMO's answer to "CAMQueryParameters" and appends a line to warnings for every parameter
// realised more than 1 % away from its request. -1 when the reply is malformed, else 1.
int ParseParameterReply(const std::string& reply, std::string& warnings);
// The same walk, handing every parameter of every CAM the reply names to visit: -1 when the reply is
// malformed, else 1.
struct ReplyCam
{
    std::string chip, keyword, cam; // the chip instance, the CAMInstance token, the CAM instance
};
struct ReplyParameter
{
    std::string name;
    float requested = 0, actual = 0; // as the check reads them
    double actualExact = 0;          // the actual value as written
};
using ReplyParameterVisitor = std::function<void(const ReplyCam&, const ReplyParameter&)>;
int WalkParameterReply(const std::string& reply, const ReplyParameterVisitor& visit);

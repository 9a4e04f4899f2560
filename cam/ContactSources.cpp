// Simulation sources of contacts: tracing the object that drives a contact, the variable sets that
// carry its values per clock, the value arriving at it, and its connection text for the chip router.
#include "cam/Contact.h"

#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "chip/chip.h"
#include "foundation/SheetHost.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"
#include "wiring/ContactTypes.h"
#include "wiring/WiringOperations.h"

namespace {

// Tests the type code and answers d itself or null. Null in gives null out, so the result of a
// failed id lookup can be passed straight in.
Drawable* asGenerator(Drawable* d)
{
    return d && d->GetObjectType() == DRAWABLE_SPROBE ? d : nullptr;
}

// An outside-chip input terminal fed by a signal generator.
bool isGeneratorFedTerminal(Contact* c)
{
    return c && c->GetContactType() == INPUT_IOCELL_OUTSIDECHIP_CONTACT && asGenerator(c->GetDrivingObject());
}

std::string chipNameOf(Drawable* owner)
{
    // A chip is named by its chip name, any other owner by GetName. A null owner gives an empty
    // string, which the trace messages can print as it is.
    if (auto* c = dynamic_cast<chip*>(owner))
        return c->GetChipName();
    return owner ? owner->GetName() : std::string();
}

} // namespace

Contact* Contact::FromDrawable(Drawable* d)
{
    if (!d)
        return nullptr;
    const int type = d->GetObjectType();
    // The cast is guarded by the type code alone, so a class that reports one of these two codes
    // must derive from Contact.
    return type == DRAWABLE_CONTACT || type == DRAWABLE_WIRENODE ? static_cast<Contact*>(d) : nullptr;
}

Contact::SimulatorVoltageSource::SimulatorVoltageSource(double volts) : myVoltage(volts)
{
    // IsSourceReady, sourceVariableSetFrom and sourceValueFrom recognise the source by this code,
    // and the static_casts to this class rest on it.
    m_TypeCode = DRAWABLE_VOLTAGESOURCE;
}

Contact::SimulatorVoltageSource::~SimulatorVoltageSource()
{
    preDestroy();
}

Drawable* Contact::GetDrivingObject() const
{
    // Only the id is kept, so the driver is looked up again at each call. Id 0 means no driver and
    // skips the lookup.
    return m_DrivingObjectId ? GetObjectById(m_DrivingObjectId) : nullptr;
}

void Contact::SetDrivingObject(Drawable* d)
{
    m_DrivingObjectId = d ? d->GetId() : 0;
}

bool Contact::IsSignalReady()
{
    // A type 17 terminal fed by a generator and a type 18 input are ready at once, since their
    // value waits for no CAM. Every other contact is ready when its owner CAM has been evaluated,
    // and without an owner it is not ready.
    if (m_ContactType == INPUT_IOCELL_OUTSIDECHIP_CONTACT && asGenerator(GetDrivingObject()))
        return true;
    if (m_ContactType == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT)
        return true;
    return m_OwnerCAM && m_OwnerCAM->IsSimEvaluated();
}

bool Contact::IsSourceReady()
{
    Drawable* d = GetDrivingObject();
    if (!d)
        return false;
    // A contact as driver passes the question on to its own owner or feed. Generators and DC
    // sources depend on nothing, and an input without a driver is never ready.
    if (Contact* c = Contact::FromDrawable(d))
        return c->IsSignalReady();
    const int type = d->GetObjectType();
    return type == DRAWABLE_SPROBE || type == DRAWABLE_VOLTAGESOURCE;
}

ClockedVariableSet* Contact::GetSourceVariableSet()
{
    return sourceVariableSetFrom(GetDrivingObject());
}

double Contact::GetSourceValue(double t)
{
    return sourceValueFrom(GetDrivingObject(), t);
}

double Contact::GetSourceValueAndSet(double t, ClockedVariableSet*& set)
{
    Drawable* d = GetDrivingObject();
    // The common cases first, as sourceValueFrom and sourceVariableSetFrom answer them; each keeps the
    // contact's own input set. An input (0..3, or 17 not from a wire node) driven by an output contact
    // (8..11) reads the output's value (kept, but for 0 and 1); 18 reads its DC source.
    const int type = m_ContactType;
    if (d && HasClockedInputSet(type)) {
        const int objectType = d->GetObjectType();
        // Type 18 with any other driver falls through to the general path below, which answers
        // 10.0 without touching the cached value.
        if (type == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT) {
            if (objectType == DRAWABLE_VOLTAGESOURCE) {
                set = m_InputSet.get();
                return m_CachedSourceValue = static_cast<SimulatorVoltageSource*>(d)->GetVoltage();
            }
        } else if (objectType == DRAWABLE_CONTACT ||
                   (objectType == DRAWABLE_WIRENODE && type != INPUT_IOCELL_OUTSIDECHIP_CONTACT)) {
            // A wire node is a Contact too, so the cast holds for both codes. It is kept out above
            // for type 17 because sourceValueFrom accepts only a plain contact there and answers
            // 0.0 for an output-type wire node.
            const Contact* c = static_cast<const Contact*>(d);
            if (IsInChipOutputContactType(c->m_ContactType)) {
                set = m_InputSet.get();
                // Types 0 and 1 pass the driver's value on without storing it, just as
                // sourceValueFrom does. Storing it here would make their GetCachedValue depend on
                // which path was taken.
                if (type != INPUT_CONTACT_TYPE && type != COMP1_INPUT_CONTACT_TYPE)
                    m_CachedSourceValue = c->m_CachedSourceValue;
                return c->m_CachedSourceValue;
            }
        }
    }
    // The value must be taken before the set: sourceVariableSetFrom can overwrite the cached value
    // with the set's last one, and the caller is to get the value computed for t.
    const double value = sourceValueFrom(d, t);
    set = sourceVariableSetFrom(d);
    return value;
}

ClockedVariableSet* Contact::sourceVariableSetFrom(Drawable* d)
{
    if (!d)
        return nullptr;
    const int type = d->GetObjectType();
    // A generator or DC source has no set of its own, so the values are held in this contact's
    // input set.
    if (type == DRAWABLE_SPROBE || type == DRAWABLE_VOLTAGESOURCE)
        return m_InputSet.get();
    Contact* c = Contact::FromDrawable(d);
    if (!c)
        return nullptr;
    // A driver that is an output, or a terminal fed by a generator, is also read through this
    // contact's own input set. For the remaining contacts the driver's output set is answered,
    // which may be null.
    if (HasClockedOutputSet(c->GetContactType()) || isGeneratorFedTerminal(c))
        return m_InputSet.get();
    ClockedVariableSet* set = c->m_OutputSet.get();
    // A driver whose simulation variables are not made yet has no value to give.
    if (set)
        m_CachedSourceValue = set->GetLastDoubleValue();
    return set;
}

double Contact::GetCachedValue() const
{
    // A type not listed, 18 among them, gives 0.0 even when sourceValueFrom has stored a voltage
    // for it. Read such a contact through GetSourceValue.
    switch (m_ContactType) {
    case INPUT_CONTACT_TYPE:
    case COMP1_INPUT_CONTACT_TYPE:
    case OUTPUT_IOCELL_INCHIP_INPUT_CONTACT:
    case INPUT_IOCELL_INCHIP_INPUT_CONTACT:
    case OUTPUT_CONTACT_TYPE:
    case INPUT_IOCELL_INCHIP_OUTPUT_CONTACT:
    case VDC_OUTPUT_CONTACT_TYPE:
    case SAR_OUTPUT_CONTACT_TYPE:
    case INPUT_IOCELL_OUTSIDECHIP_CONTACT:
    case OUTPUT_IOCELL_OUTSIDECHIP_CONTACT:
    case INPUT_IOCELL_OUTSIDECHIP_OUTPUT_CONTACT:
        return m_CachedSourceValue;
    default:
        return 0.0;
    }
}

double Contact::sourceValueFrom(Drawable* d, double t)
{
    Contact* c = Contact::FromDrawable(d);
    // Values read from a real driver are stored as the cached value, except in the first case
    // below. The fixed answers 10.0 and 0.0 are not stored, so the cached value then stays what it
    // was.
    switch (m_ContactType) {
    case INPUT_CONTACT_TYPE:
    case COMP1_INPUT_CONTACT_TYPE:
        if (c) {
            const int dt = c->GetContactType();
            if (IsInChipOutputContactType(dt))
                return c->GetCachedValue();
            // The driver is no output but may itself be fed by a generator. The generator is then
            // asked one step further on, under this contact's name.
            if (Drawable* g = asGenerator(c->GetDrivingObject()))
                return m_CachedSourceValue = g->GetSourceVoltage(t, m_Name);
        }
        return 10.0;
    case OUTPUT_IOCELL_INCHIP_INPUT_CONTACT:
    case INPUT_IOCELL_INCHIP_INPUT_CONTACT:
        // The driver's type is not checked here: one that GetCachedValue does not list stores 0.0.
        if (c)
            return m_CachedSourceValue = c->GetCachedValue();
        return 10.0;
    case OUTPUT_CONTACT_TYPE:
    case INPUT_IOCELL_INCHIP_OUTPUT_CONTACT:
    case VDC_OUTPUT_CONTACT_TYPE:
    case SAR_OUTPUT_CONTACT_TYPE:
    case OUTPUT_IOCELL_OUTSIDECHIP_CONTACT:
    case INPUT_IOCELL_OUTSIDECHIP_OUTPUT_CONTACT:
        // An output does not look at d. It answers what SetSimulationOutputValue or a write
        // through CachedValuePlace left.
        return m_CachedSourceValue;
    case INPUT_IOCELL_OUTSIDECHIP_CONTACT:
        // A plain contact gives its cached value unless a generator feeds it. A fed terminal is
        // evaluated at t by its generator, under the terminal's name, while a generator attached
        // directly is asked under this contact's name.
        if (c && c->GetObjectType() == DRAWABLE_CONTACT && !isGeneratorFedTerminal(c))
            return m_CachedSourceValue = c->GetCachedValue();
        if (isGeneratorFedTerminal(c))
            return m_CachedSourceValue = c->GetDrivingObject()->GetSourceVoltage(t, c->GetName());
        if (Drawable* g = asGenerator(d))
            return m_CachedSourceValue = g->GetSourceVoltage(t, m_Name);
        return 0.0;
    case NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT:
        if (d && d->GetObjectType() == DRAWABLE_VOLTAGESOURCE)
            return m_CachedSourceValue = static_cast<SimulatorVoltageSource*>(d)->GetVoltage();
        return 10.0;
    default:
        return 10.0;
    }
}

bool Contact::HoldClockedValue(int clockToken)
{
    // The answer tells whether the type takes part in clocked holding, not whether a value was
    // held: an output whose set is not made yet still answers true.
    if (HasClockedOutputSet(m_ContactType)) {
        if (m_OutputSet)
            m_OutputSet->Hold(clockToken);
        return true;
    }
    if (HasClockedInputSet(m_ContactType)) {
        if (m_InputSet)
            m_InputSet->Hold(clockToken);
        return true;
    }
    return false;
}

bool Contact::CreateSimulationVariables()
{
    // What the owner kept of the sets a run's steps use is made again.
    if (m_OwnerCAM)
        m_OwnerCAM->DropSimStepCache();
    std::pmr::memory_resource* memory = m_OwnerCAM ? m_OwnerCAM->GetRunMemory() : nullptr;
    // The cached value starts again at 0.0 in the run's memory, or in the contact when there is
    // none. The sets below are given the same memory.
    m_CachedSourceValue.Restart(memory);
    if (HasClockedOutputSet(m_ContactType)) {
        m_OutputSet = std::make_unique<ClockedVariableSet>(m_Name, 0.0, memory);
        // The output is also entered at 0.0 among the owner's equation variables, under the
        // contact's name.
        if (m_OwnerCAM)
            if (GenericVariableCollection* run = m_OwnerCAM->GetSimEquationVariables())
                run->SetDouble(m_Name, 0.0);
        return true;
    }
    if (m_ContactType == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT) {
        // The source has to exist before SetDrivingObject, which keeps its id. Type 18 thus makes
        // its own driver and needs no tracing first.
        m_VoltageSource.reset(new SimulatorVoltageSource(-1.23456789));
        SetDrivingObject(m_VoltageSource.get());
        m_InputSet = std::make_unique<ClockedVariableSet>(m_Name, 0.0, memory);
        return true;
    }
    if (HasClockedInputSet(m_ContactType) && m_ContactType != NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT) {
        // The driver must have been set, as by TraceSource, before this call. Without one no input
        // set is made, although the cached value has already been restarted.
        if (!GetDrivingObject())
            return false;
        m_InputSet = std::make_unique<ClockedVariableSet>(m_Name, 0.0, memory);
        return true;
    }
    return false;
}

bool Contact::ReleaseSimulationVariables()
{
    if (m_OwnerCAM)
        m_OwnerCAM->DropSimStepCache();
    // Brings the value back into the contact, so that later reads no longer go to the run's
    // memory.
    m_CachedSourceValue.Leave();
    m_OutputSet.reset();
    m_InputSet.reset();
    if (m_VoltageSource) {
        // The id is cleared only when it names the contact's own source, which is about to go. A
        // driver found by tracing stays set for the next run.
        if (m_DrivingObjectId == m_VoltageSource->GetId())
            m_DrivingObjectId = 0;
        m_VoltageSource.reset();
    }
    return true;
}

bool Contact::TraceSource(const vemo::WireList& wires)
{
    std::vector<Drawable*> objects;
    // Outputs and type 18 need no outside source, so the wire walk is skipped and TraceSourceAmong
    // accepts the empty list.
    if (!HasClockedOutputSet(m_ContactType) && m_ContactType != NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT)
        CollectConnectedObjects(this, wires, objects);
    return TraceSourceAmong(objects);
}

bool Contact::TraceSourceAmong(const std::vector<Drawable*>& objects)
{
    // The text starts with two line feeds even on success, so the outcome must be read from the
    // returned bool, not from whether the text is empty.
    m_TraceText = "\n\n";
    if (HasClockedOutputSet(m_ContactType) || m_ContactType == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT)
        return true;

    int count = 0;
    Drawable* candidate = nullptr;
    std::string list;
    // Only contacts of an output type count as sources. This contact, generators and wire nodes of
    // other types are passed over. Each contact should be in objects once: one output listed twice
    // gives a count of 2 and is reported as a conflict.
    for (Drawable* d : objects) {
        Contact* c = Contact::FromDrawable(d);
        if (!c || c == this)
            continue;
        const int t = c->GetContactType();
        if (t == OUTPUT_CONTACT_TYPE || t == VDC_OUTPUT_CONTACT_TYPE || t == SAR_OUTPUT_CONTACT_TYPE) {
            CAMg* cam = c->GetOwnerCAM();
            list += vemo::strFormat("Source Contact Name = %s (id = %d) from CAMc named %s (id = %d)\n",
                                    c->GetName().c_str(), c->GetId(),
                                    cam ? cam->GetInstanceName().c_str() : "", cam ? cam->GetId() : 0);
        } else if (t == INPUT_IOCELL_INCHIP_OUTPUT_CONTACT || t == OUTPUT_IOCELL_OUTSIDECHIP_CONTACT ||
                   t == INPUT_IOCELL_OUTSIDECHIP_OUTPUT_CONTACT) {
            list += vemo::strFormat("Source Contact Name = %s (id = %d)\n", c->GetName().c_str(), c->GetId());
        } else {
            continue;
        }
        ++count;
        candidate = c;
    }
    const std::string chipName = m_OwnerCAM ? chipNameOf(m_OwnerCAM->GetOwnerChip()) : std::string();
    const std::string camName = m_OwnerCAM ? m_OwnerCAM->GetInstanceName() : std::string();
    // For example, this contact, a junction of an input type and one VDC output give a count of 1,
    // and the VDC output becomes the driver.
    if (count == 1) {
        SetDrivingObject(candidate);
        return true;
    }
    // With several sources none is chosen. The old driver is cleared as well, so
    // CreateSimulationVariables will refuse the input.
    if (count > 1) {
        m_TraceText += vemo::strFormat("Input Contact Node %s (id = %d) from CAM %s/%s is connected to %d "
                                       "invalid sources.  Those sources are:\n",
                                       m_Name.c_str(), m_Id, chipName.c_str(), camName.c_str(), count);
        m_TraceText += list;
        SetDrivingObject(nullptr);
        return false;
    }
    // Reached only with a count of 0. The terminal's own generator goes before a search of the
    // net, and that search follows the view's routed wires instead of the objects passed in.
    if (m_ContactType == INPUT_IOCELL_OUTSIDECHIP_CONTACT) {
        if (Drawable* g = GetSignalGenerator()) {
            SetDrivingObject(g);
            return true;
        }
        if (Drawable* d = FindDrivingContact()) {
            SetDrivingObject(d);
            return true;
        }
    }
    // This message carries RTF marks for bold and paragraphs, with the backslashes doubled for the
    // string literal.
    m_TraceText += vemo::strFormat("Input Contact Node \\b \"%s\" \\b0 from CAM \\b \"%s/%s\" \\b0  is not "
                                   "connected to any Input Sources.\\par\\par\n",
                                   m_Name.c_str(), chipName.c_str(), camName.c_str());
    SetDrivingObject(nullptr);
    return false;
}

// ---- connection text for the router

int Contact::GetCellPairs(std::vector<int>& cellCabs, std::vector<int>& claimedCabs)
{
    CAMg* cam = GetOwnerCAM();
    if (!cam)
        return 0;
    if (cam->GetObjectType() == DRAWABLE_IOCELLS) {
        // The pair is appended, not assigned, so the vectors should come in empty for the count to
        // match their indices.
        cellCabs.push_back(0);
        claimedCabs.push_back(0);
        return 1;
    }
    return cam->GetCellCabPairs(GetName(), cellCabs, claimedCabs);
}

void Contact::BuildConnectionText(std::string& text, Contact*& driver)
{
    text.clear();
    driver = nullptr;
    std::vector<Contact*> net = CollectNetContacts(&driver);
    CAMg* own = GetOwnerCAM();
    Drawable* ownChip = own ? own->GetOwnerChip() : nullptr;
    // One contact on another chip drops the whole net, so text stays empty. driver is already set
    // by then and keeps its value for the caller.
    for (Contact* x : net)
        if (x->GetOwnerCAM() && x->GetOwnerCAM()->GetOwnerChip() != ownChip) {
            net.clear();
            break;
        }
    CAMg* source = driver ? driver->GetOwnerCAM() : nullptr;
    std::string module = source ? source->GetModuleName() : std::string();
    // Blanks and tabs around the module name are cut before the comparison. With two leading
    // blanks and the last letter at index 4, a is 2 and the length is 4 - 2 + 1 = 3. A name of
    // blanks alone becomes empty.
    const size_t a = module.find_first_not_of(" \t");
    module =
        a == std::string::npos ? std::string() : module.substr(a, module.find_last_not_of(" \t") - a + 1);
    const bool voltageSource = module == "DC Voltage Source";
    for (Contact* x : net) {
        // The owner is used without a null check below, which relies on CollectNetContacts giving
        // only contacts that have an owner CAM.
        CAMg* owner = x->GetOwnerCAM();
        std::vector<int> cellCabs, claimed;
        int n = x->GetCellPairs(cellCabs, claimed);
        // The rewrite below replaces the first triple, the source's: a voltage source whose cell does not
        // name its output still gives one, else the first destination would be lost.
        if (x == driver && voltageSource && n == 0) {
            cellCabs.push_back(0);
            claimed.push_back(0);
            n = 1;
        }
        // A cell's terminal is named by its cell.
        const std::string name = owner->GetObjectType() == DRAWABLE_IOCELLS ? owner->GetName() : x->GetName();
        // The claimed CAB comes first, then the cell CAB. Pairs (cell 1, claimed 3) for "out" and
        // (cell 0, claimed 4) for "in" give " 3 1 out 4 0 in". A contact without pairs adds
        // nothing.
        for (int i = 0; i < n; ++i)
            text += vemo::strFormat(" %d %d ", claimed[size_t(i)], cellCabs[size_t(i)]) + name;
    }
    if (net.empty() || !source)
        return;
    // Only a voltage source has its text rewritten, by the source CAM itself. For any other driver
    // the text stays as joined above.
    if (voltageSource)
        text = source->RewriteVoltageSourceConnection(text);
}

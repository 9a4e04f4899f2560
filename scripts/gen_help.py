# Generates the mechanical help pages from the tree's own tables: a page per main-menu command (the
# menu of app/AppResources.cpp), the automation command list (the keyword table's commands), the
# automation object members (automation/QuorlexDesigner2.xml), the CAM library list (the .cam files)
# and the contents file. Maintainer step: python3 scripts/gen_help.py (run from the tree's root).
import html
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HELP = os.path.join(ROOT, 'data', 'Help')
LIBS = os.path.join(ROOT, 'data', 'Libraries')

# What each main-menu command does, by command id.
COMMANDS = {
    57600: 'Starts a new design. When the current design has unsaved changes you are asked whether to save them '
           'first. A new design opened by you (not by an automation client) gets a first chip.',
    57601: 'Opens a design file (.vmo). Only the extension ".vmo" is accepted ("Invalid file type." otherwise). '
           'Objects that could not be read are listed, and the errors are written beside the design in a file '
           'with the extension ".err".',
    57603: 'Saves the design under its name; a design that was never saved asks for a name first. A read-only '
           'file is not overwritten without your consent. The file is written whole or not at all.',
    57604: 'Saves the design under a new name and makes that name the design\'s name.',
    57607: 'Prints the design sheet on the printer chosen in Print Setup.',
    57609: 'Shows the printed pages on the screen before printing.',
    57606: 'Chooses the printer, the paper and the orientation that Print and Print Preview use.',
    57616: 'The designs opened last (up to four). Choose one to open it again; a file that no longer exists is '
           'reported ("Cannot find the file ...").',
    57665: 'Ends VEMO. Unsaved changes are offered for saving first.',
    57643: 'Shown as "Undo Unavailable": the design editor has no undo.',
    57644: 'Shown as "Redo Unavailable": the design editor has no redo.',
    33115: 'Removes the selected objects from the design and keeps them on the clipboard. Enabled while something '
           'is selected.',
    33116: 'Copies the selected objects to the clipboard. Enabled while something is selected.',
    33114: 'Pastes the clipboard\'s objects; they follow the mouse until you click to drop them. Enabled while the '
           'clipboard holds VEMO objects.',
    33023: 'Deletes the selected objects (also the Del key and Shift+Del). Enabled while something is selected.',
    33120: 'Selects every object of the design.',
    33022: 'Opens the CAM library browser: choose a library and a CAM, press OK, set the CAM\'s parameters in its '
           'dialog and drop it into an analog block of a chip. Disabled while the design has no chip.',
    33122: 'Inserts a chip of the chosen type (KP410R06, KP310R06, KP411R06 or KP311R06); it follows the mouse '
           'until you click to place it.',
    33027: 'Opens the settings of the active chip: its name, type, clocks and power mode. Disabled while the '
           'design has no chip.',
    33032: 'The edit mode: click to select, drag to move, double-click a CAM or a chip to open its dialog, '
           'right-click for an object\'s menu.',
    33030: 'The wire mode: click a contact, then the contact to join it to. Esc returns to the edit mode.',
    33033: 'The delete mode: every object you click is deleted. Esc returns to the edit mode.',
    33035: 'Opens the preferences: chip display, wires, colours, board and simulation settings.',
    33020: 'Zooms in on the design sheet (key I).',
    33021: 'Zooms out (key O).',
    33078: 'Draws the whole design sheet again (key R).',
    59392: 'Shows or hides the toolbar.',
    59393: 'Shows or hides the status bar.',
    33160: 'Opens the check sheet: the version and approval state of every CAM file the design uses (F4).',
    33046: 'Places a signal generator: it follows the mouse until you click a contact; double-click it to set its '
           'signal (sine, square, triangle, sawtooth, pulse or a data file).',
    33048: 'Places an oscilloscope probe on a contact; each probe takes a free oscilloscope channel. Disabled '
           'when no channel is free or the design has no chip.',
    33049: 'Sets the simulated time span and the simulation options (Setup Simulation).',
    33047: 'Runs the simulation (F5); the oscilloscope shows the probed signals. Esc stops a running simulation.',
    33000: 'Starts the program of a Tools item. The items come from the settings; QuorlexFilter, the filter '
           'designer, is the first by default.',
    33139: 'Opens Generate C Code: the C source for a host microcontroller that loads the chips\' configuration '
           'and changes CAM parameters at run time.',
    33156: 'Opens the state-driven method: several stored circuits, their primary and transition configurations, '
           'written as raw data or C code.',
    33028: 'Downloads the configuration data of every chip to the development board through the serial port '
           '(Ctrl+W).',
    33148: 'Downloads the configuration data of the selected chips only.',
    33044: 'Writes the configuration data to a hexadecimal text file (.qcf).',
    33041: 'Writes the configuration data to a hexadecimal text file with the bytes in reversed order.',
    33051: 'Writes the configuration data as Motorola S1 records (.ms1); you are asked for the start address.',
    33052: 'Writes Motorola S1 records with the bytes in reversed order.',
    33042: 'Writes the configuration data as Motorola S2 records (.ms2); you are asked for the start address.',
    33043: 'Writes Motorola S2 records with the bytes in reversed order.',
    33158: 'Writes the configuration data as a binary file.',
    33159: 'Writes the configuration data as a binary file with the bytes in reversed order.',
    33054: 'Writes the configuration data into flash region 1 of the development board.',
    33053: 'Writes the configuration data into flash region 2 of the development board.',
    33055: 'Writes the configuration data into flash region 3 of the development board.',
    33056: 'Writes the configuration data into flash region 4 of the development board.',
    33136: 'Asks the development board for its information and shows it.',
    33137: 'Downloads an application file into flash 1 of the development board.',
    33138: 'Downloads an application file into flash 2 of the development board.',
    33155: 'Opens this help at its contents.',
    57669: 'What\'s This (Shift+F1): the cursor becomes a question mark; click an object of the design sheet or '
           'a control to read what it is.',
    57664: 'Shows the program\'s name, version and copyright.',
}

# Further words for the index, by command id.
KEYWORDS = {
    33022: ['CAM library browser', 'placing a CAM'], 33030: ['wires'], 33047: ['simulation', 'F5'],
    33049: ['simulation time'], 33028: ['download', 'serial port'], 33139: ['C code', 'host microcontroller'],
    33156: ['state-driven reconfiguration'], 33160: ['approval', 'version check'], 57669: ["What's This"],
    33044: ['configuration data', '.qcf'], 33051: ['S-records'], 33042: ['S-records'],
}

# The automation commands: arguments and what they do, by keyword.
AUTOMATION = {
    'ClearWorkspace:': ('none', 'Clears the whole design; then deletes all chips and CAMs.'),
    'ClearWorkspace': ('none', 'Accepted and ignored.'),
    'ClearWorkspaceUnconditional': ('none', 'As "ClearWorkspace:".'),
    'MakeCAMa:': ('ignored', 'Accepted; does nothing.'),
    'MakeCAMa1:': ('ignored', 'Accepted; does nothing.'),
    'MakeCAM': ('name-value list: CAMType, ChipInstance, CAMInstance, PosX, PosY (percent of the chip), '
                'optional ClockA to ClockD (chip clock 0 to 3)',
                'Places a new CAM of the library of the chip\'s family on the chip.'),
    'SetCAM': ('ignored', 'Fails, which ends the batch.'),
    'ChangeCAM': ('name-value list: ChipInstance, CAMInstance, then parameter name and value pairs',
                  'Sets parameters of a placed CAM; its dialog equations run again after each change.'),
    'MakeChip:': ('ignored', 'Accepted; does nothing.'),
    'Chip:': ('ignored', 'Accepted; does nothing.'),
    'MakeChip': ('name-value list: ChipType, ChipInstance, PosX, PosY, MasterClockFreqInKhz, SystemClockDivisor, '
                 'Clock0_Divisor to Clock3_Divisor, optional Power_Settings (High_Bandwidth or Low_Power)',
                 'Places a new chip.'),
    'MakeNet:': ('net name, first chip, CAM, contact, second chip, CAM, contact',
                 'Joins the two contacts into a net and names the net.'),
    'MakeNet': ('as "MakeNet:"', 'As "MakeNet:".'),
    'MakeAutoDeleteAllChips:': ('none', 'Deletes all chips and CAMs.'),
    'ChangeInputCell:': ('chip, cell, diff, chop, filt, Faa, G',
                         'Sets the options of an input/output cell and runs its equations again.'),
    'ChangeOutputCell:': ('as "ChangeInputCell:"', 'As "ChangeInputCell:".'),
    'setWireName:': ('CAM, chip, contact, net name',
                     'Names the net of a contact; waits in the queue while the contact has no net yet.'),
    'DownLoadChip': ('ignored', 'Downloads the configuration data of all chips to the board.'),
    'MakeGen': ('name-value list: ChipInstance, CAMInstance, ContactName, optional setWaveform (SINE, SQUARE, '
                'TRIANGLE, SAWTOOTH, PULSE, DATA_FILE) and the SG_ settings of the generator',
                'Attaches a signal generator to a contact.'),
    'MakeOProbe': ('name-value list: ChipInstance, CAMInstance, ContactName',
                   'Attaches an oscilloscope probe to a contact on the next free channel.'),
    'CreateSimEquations': ('name-value list: OutputFileName',
                           'Collects the compilable simulation equations of the next simulation into the file.'),
    'SaveSimulatorOutput': ('one word: the file', 'Names the file into which the simulator writes its results.'),
    'RunSimulation': ('ignored', 'Runs the simulation, as Begin Simulation does.'),
    'ExitKP40': ('none', 'Accepted and ignored.'),
    'CAMQueryParameters': ('ignored', 'Answers the parameters of every CAM: for each VALUE parameter its name, '
                           'requested value, lower and upper limit and realised value.'),
    'CAMQueryDirtyFlag': ('ignored', 'Answers "TRUE;" when the design has unsaved changes, else "FALSE;".'),
}

STYLE = ('body { font-family: sans-serif; } table { border-collapse: collapse; } '
         'td, th { border: 1px solid #999; padding: 2px 6px; vertical-align: top; }')


def page(title, keywords, body):
    return ('<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>%s</title>\n'
            '<meta name="keywords" content="%s">\n<style>%s</style>\n</head>\n<body>\n<h1>%s</h1>\n%s\n'
            '</body>\n</html>\n' % (html.escape(title), html.escape('; '.join(keywords)), STYLE, html.escape(title),
                                    body))


def write(name, text):
    with open(os.path.join(HELP, name), 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def plain(text):
    return text.split('\\t')[0].replace('&', '').strip()


def key_of(text):
    parts = text.split('\\t')
    return parts[1] if len(parts) > 1 else ''


def menu_tree():
    # The main menu: [(popup title, [(text, id) or (submenu title, [...])])].
    src = open(os.path.join(ROOT, 'app', 'AppResources.cpp'), encoding='utf-8').read()
    start = src.index('const std::vector<BCMenuItemDef>& mainMenu()')
    body = src[start:src.index('return menu;', start)]
    tokens = re.findall(r'popup\("([^"]*)"|cmd\("([^"]*)",\s*(\d+)|(\}\))', body)
    stack = [[]]
    for pop, text, ident, close in tokens:
        if pop:
            node = (pop, [])
            stack[-1].append(node)
            stack.append(node[1])
        elif text:
            stack[-1].append((text, int(ident)))
        elif close and len(stack) > 1:
            stack.pop()
    return stack[0]


def command_pages():
    pages = []
    # The Tools items share one page; the chip types of "Insert new chip" another.
    for menu, items in menu_tree():
        for item in items:
            if isinstance(item[1], list):
                pages.append((menu, item[0], 33122, ''))
                continue
            text, ident = item
            if 33001 <= ident <= 33009:
                continue
            if ident == 33000:
                text = 'Tool Item 0 ... Tool Item 9'
            pages.append((menu, text, ident, key_of(text)))
    if not any(p[2] == 33156 for p in pages):
        pages.insert(next(i for i, p in enumerate(pages) if p[2] == 33139) + 1,
                     ('&Dynamic Config.', '&State-driven method...', 33156, ''))
    out = []
    for menu, text, ident, key in pages:
        if ident not in COMMANDS:
            sys.exit('no description for command %d (%s)' % (ident, text))
        title = '%s > %s' % (plain(menu), plain(text))
        body = '<p>%s</p>\n' % html.escape(COMMANDS[ident])
        if key:
            body += '<p>Shortcut: %s</p>\n' % html.escape(key)
        body += '<p>Command %d. See also <a href="menus.html">the menus</a>.</p>' % ident
        name = 'cmd_%d.html' % ident
        write(name, page(title, [plain(text), plain(menu) + ' menu'] + KEYWORDS.get(ident, []), body))
        out.append((plain(menu), plain(text), name))
    rows = ''
    last = None
    for menu, text, name in out:
        if menu != last:
            if last is not None:
                rows += '</ul>\n'
            rows += '<h2>%s</h2>\n<ul>\n' % html.escape(menu)
            last = menu
        rows += '<li><a href="%s">%s</a></li>\n' % (name, html.escape(text))
    rows += '</ul>\n'
    write('menus.html', page('The menus', ['menus', 'commands'],
                             '<p>Every command of VEMO\'s main menu, menu by menu.</p>\n' + rows))
    return out


def automation_commands():
    src = open(os.path.join(ROOT, 'foundation', 'core', 'KeywordTable.cpp'), encoding='utf-8').read()
    rows = []
    for word, code in re.findall(r'\{"([^"]+)",\s*(\d+),', src):
        if 192 <= int(code) <= 216:
            if word not in AUTOMATION:
                sys.exit('no description for automation command ' + word)
            args, what = AUTOMATION[word]
            rows.append((int(code), word, args, what))
    rows.sort()
    body = ('<p>A command text holds commands separated by ";" (a client may break one command over several '
            'lines; "//" starts a comment). The first word of each command is its keyword, exactly as below '
            '(letter case counts). A name-value list is pairs of words, a name then its value; a value of '
            'digits, signs and a point is a number, any other value a text (quote a text with blanks). '
            'See <a href="automation.html">Automation</a>.</p>\n'
            '<table>\n<tr><th>Keyword</th><th>Arguments</th><th>What it does</th></tr>\n')
    for code, word, args, what in rows:
        body += '<tr><td><a name="%s"></a>%s</td><td>%s</td><td>%s</td></tr>\n' % (
            re.sub(r'\W', '', word), html.escape(word), html.escape(args), html.escape(what))
    body += '</table>\n'
    body += ('<h2>Answers</h2>\n<p>A query answers with "//Response to:", the command line and ";", then its '
             'answer. When VEMO shows a dialog it answers "KP40_AUTO_COMMAND_ERROR: VEMO is busy and could '
             'not process the Automated Command Request." A command that fails answers '
             '"KP40_AUTO_COMMAND_ERROR: Command failed:" with its line and ends the batch.</p>\n')
    write('automation_commands.html',
          page('Automation commands', ['automation commands', 'command language'] + [r[1] for r in rows], body))


def automation_objects():
    tree = ET.parse(os.path.join(ROOT, 'automation', 'QuorlexDesigner2.xml'))

    def note(node):
        for a in node.findall('annotation'):
            if a.get('name') == 'QuorlexDesigner2.HelpString':
                return a.get('value')
        return ''

    body = ('<p>Every object of VEMO\'s automation object model with its members, as the type library gives '
            'them. See <a href="automation.html">Automation</a> for how a client connects.</p>\n')
    names = []
    for iface in tree.getroot().findall('interface'):
        name = iface.get('name').split('.')[-1]
        names.append(name)
        body += '<h2><a name="%s"></a>%s</h2>\n<p>%s</p>\n<table>\n' % (name, html.escape(name), html.escape(note(iface)))
        body += '<tr><th>Member</th><th>Kind</th><th>What it gives or does</th></tr>\n'
        for member in iface:
            if member.tag not in ('property', 'method'):
                continue
            if member.tag == 'property':
                kind = 'property (%s)' % ('read only' if member.get('access') == 'read' else 'read and write')
            else:
                args = [a.get('name') for a in member.findall('arg') if a.get('direction') != 'out']
                kind = 'method (%s)' % ', '.join(args) if args else 'method'
            body += '<tr><td>%s</td><td>%s</td><td>%s</td></tr>\n' % (
                html.escape(member.get('name')), html.escape(kind), html.escape(note(member)))
        body += '</table>\n'
    # The enumerations are annotations of the class factory's interface.
    enum_notes = [a for a in tree.getroot().iter('annotation')
                  if a.get('name').startswith('QuorlexDesigner2.Enum.')]
    enums = [a.get('value') for a in enum_notes]
    enum_names = [a.get('name').split('.')[-1] for a in enum_notes]
    body += '<h2>Enumerations</h2>\n<table>\n'
    for n, v in zip(enum_names, enums):
        body += '<tr><td>%s</td><td>%s</td></tr>\n' % (html.escape(n), html.escape(v.replace(' ', ', ')))
    body += '</table>\n'
    write('automation_objects.html', page('Automation objects', ['automation objects', 'object model'] + names, body))


def cam_headers():
    libs = []
    for lib in sorted(os.listdir(LIBS)):
        folder = os.path.join(LIBS, lib)
        if not os.path.isdir(folder):
            continue
        cams = []
        for f in sorted(os.listdir(folder)):
            if not f.endswith('.cam'):
                continue
            text = open(os.path.join(folder, f), encoding='cp1252').read()
            ident = re.search(r'^MODULE_ID: (.*)$', text, re.M).group(1).strip()
            title = re.search(r'^MODULE_NAME: (.*)$', text, re.M).group(1).strip()
            what = re.match(r'// [^:]*: (.*)\.', text)
            chips = re.search(r'^CHIPVERSION: (.*)$', text, re.M).group(1).strip()
            cams.append((ident, title, what.group(1) if what else '', chips))
        libs.append((lib, cams))
    return libs


def cam_library(libs):
    body = ('<p>The standard library holds the same CAMs for both chip families: "KPx10 Standard" for the '
            'KP410R06 and KP310R06, "KPx11 Standard" for the KP411R06 and KP311R06. Each CAM\'s page gives '
            'its parameters with their limits, its contacts and the formula it realises; the CAM dialog\'s '
            'and the library browser\'s Documentation buttons open it. See also '
            '<a href="dlg_cam.html">the CAM dialog</a> and <a href="dlg_library.html">the library browser</a>.</p>\n')
    for lib, cams in libs:
        body += '<h2>%s (%s)</h2>\n<table>\n<tr><th>CAM</th><th>Name</th><th>What it does</th></tr>\n' % (
            html.escape(lib), html.escape(cams[0][3] if cams else ''))
        for ident, title, what, _ in cams:
            body += '<tr><td><a href="cam:%s/%s">%s</a></td><td>%s</td><td>%s</td></tr>\n' % (
                lib.replace(' ', '%20'), ident, html.escape(ident), html.escape(title), html.escape(what))
        body += '</table>\n'
    titles = sorted({c[1] for _, cams in libs for c in cams})
    write('cam_library.html', page('The CAM library', ['CAM library', 'CAMs', 'library'] + titles, body))


# The contents tree: (level, title, page); the generated lists are put in where named.
CONTENTS = [
    (0, 'VEMO Help', 'contents.html'),
    (1, 'Getting started', 'getting_started.html'),
    (1, 'The design sheet', 'sheet.html'),
    (1, 'The menus', 'menus.html'),
    (2, '@commands', ''),
    (1, 'Dialogs', 'dialogs.html'),
    (2, 'CAM dialog', 'dlg_cam.html'),
    (2, 'CAM library browser', 'dlg_library.html'),
    (2, 'Lookup table editor', 'dlg_lut.html'),
    (2, 'Check sheet', 'dlg_checksheet.html'),
    (2, 'Chip settings', 'dlg_chip.html'),
    (2, 'Preferences', 'dlg_preferences.html'),
    (2, 'Setup Simulation', 'dlg_setup_simulation.html'),
    (2, 'Signal generator', 'dlg_siggen.html'),
    (2, 'Oscilloscope', 'dlg_oscilloscope.html'),
    (2, 'S-record start address', 'dlg_start_address.html'),
    (2, 'Generate C Code', 'dlg_generate_code.html'),
    (2, 'C code options', 'dlg_code_options.html'),
    (2, 'State-driven method', 'dlg_state_driven.html'),
    (2, 'Message boxes', 'dlg_message_box.html'),
    (1, 'The CAM library', 'cam_library.html'),
    (1, 'Simulation', 'simulation.html'),
    (1, 'Configuration data and its formats', 'config_data.html'),
    (1, 'Host C code and state-driven reconfiguration', 'host_code.html'),
    (1, 'Automation', 'automation.html'),
    (2, 'Automation commands', 'automation_commands.html'),
    (2, 'Automation objects', 'automation_objects.html'),
    (2, 'Regtool', 'automation.html#regtool'),
    (0, 'QuorlexFilter Help', 'filter.html'),
    (1, 'The design form', 'filter_form.html'),
    (1, 'Approximations and forms', 'filter.html#approximations'),
    (1, 'Sending the filter to VEMO', 'filter.html#transfer'),
]


def contents(commands):
    lines = ['# The help window\'s contents tree: title|page, two blanks of indent per level.',
             '# Written by scripts/gen_help.py.']
    for level, title, target in CONTENTS:
        if title == '@commands':
            for menu, text, name in commands:
                lines.append('  ' * level + '%s > %s|%s' % (menu, text, name))
            continue
        lines.append('  ' * level + '%s|%s' % (title, target))
    write('contents.txt', '\n'.join(lines) + '\n')


def main():
    os.makedirs(HELP, exist_ok=True)
    commands = command_pages()
    automation_commands()
    automation_objects()
    cam_library(cam_headers())
    contents(commands)


if __name__ == '__main__':
    main()

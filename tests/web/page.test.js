// The page as a screen reader's user meets it: the live regions, the
// accessibility tree's names and roles, axe-core on every view, and a
// keyboard-only walk with every shortcut.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { accessibilityTree, axeViolations, openBrowser, propertyOf, startClock, waitForStatus, waitForText } from './helpers.js';

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => { await browser.close(); });

describe('the live regions', () => {
  test('after Start the display text arrives in the display\'s live region and the first status in the status', async () => {
    const page = await browser.page('?now=2027-01-04T07:05:00');
    await startClock(page);
    const tree = await accessibilityTree(page);
    const display = tree.find((node) => node.name?.value === 'Clock display' && propertyOf(node, 'live'));
    assert.ok(display, 'the display is a live region named Clock display');
    assert.equal(propertyOf(display, 'live'), 'polite');
    const status = tree.find((node) => node.role?.value === 'status');
    assert.ok(status, 'the status line has role status');
    assert.equal(propertyOf(status, 'live'), 'polite');
    assert.equal(status.name?.value, 'Status');
    await waitForText(page, '#display', (text) => /^7:0[56]/.test(text));
    await waitForText(page, '#status', (text) => text === 'Ready. Following the PC clock.');
    // What the tree gives a screen reader is the text itself.
    const later = await accessibilityTree(page);
    const texts = later.filter((node) => node.role?.value === 'StaticText').map((node) => node.name?.value);
    assert.ok(texts.some((text) => /^7:0[56]/.test(text)), texts.join(' | '));
    assert.deepEqual(page.errors, []);
  });
});

describe('names, roles and axe-core', () => {
  test('every control has an accessible name and role, and axe-core finds nothing on any view', async () => {
    const page = await browser.page();
    await startClock(page);
    const views = [
      ['main', async () => {}],
      ['Clock buttons', () => page.click('#open-buttons')],
      ['Experiments', () => page.click('#open-experiments')],
      ['Help', () => page.click('#open-help')],
      ['large display', () => page.click('#large-display')],
    ];
    for (const [view, open] of views) {
      await open();
      assert.deepEqual(await axeViolations(page), [], `axe-core on the ${view} view`);
    }
    await page.click('#large-close');
    const tree = await accessibilityTree(page);
    const controls = tree.filter((node) => !node.ignored && ['button', 'checkbox', 'combobox', 'slider', 'spinbutton', 'link']
      .includes(node.role?.value));
    assert.ok(controls.length >= 40, `controls found: ${controls.length}`);
    for (const node of controls) {
      assert.ok(node.name?.value?.trim(), `a ${node.role.value} without a name`);
    }
    const names = controls.map((node) => `${node.role.value}:${node.name.value}`);
    for (const expected of ['button:Speak time', 'button:Speak date / snooze', 'button:Stop alarm', 'button:Large display',
      'combobox:Hour', 'combobox:Alarm 1 hour', 'combobox:Alarm 2 AM or PM', 'checkbox:Alarm 1 on', 'checkbox:Follow PC clock',
      'combobox:Chime', 'combobox:Announce', 'slider:Volume', 'button:Hour Forward', 'checkbox:Hold Set Time',
      'spinbutton:Speech chip clock in kilohertz, normally 640', 'button:Put back time and settings', 'checkbox:Keep the screen awake while an alarm is on']) {
      assert.ok(names.includes(expected), `${expected} in ${names.join(', ')}`);
    }
    const shortcuts = tree.filter((node) => propertyOf(node, 'keyshortcuts')).map((node) => propertyOf(node, 'keyshortcuts'));
    assert.ok(shortcuts.includes('Alt+Shift+T') && shortcuts.includes('Alt+Shift+H'), shortcuts.join(', '));
    const headings = tree.filter((node) => node.role?.value === 'heading').map((node) => node.name?.value);
    for (const heading of ['Quillomat', 'Clock', 'Clock buttons', 'Experiments', 'Dump files and settings']) {
      assert.ok(headings.includes(heading), `heading ${heading} in ${headings.join(', ')}`);
    }
    assert.ok(tree.some((node) => node.role?.value === 'main'), 'a main landmark');
  });
});

describe('installable', () => {
  test('the manifest has no error and installability none but the headless browser\'s', async () => {
    const page = await browser.page();
    await page.evaluate(() => navigator.serviceWorker.ready);
    const session = await page.context().newCDPSession(page);
    const manifest = await session.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    // A test's browser context is an incognito one, where nothing installs.
    assert.deepEqual(installabilityErrors.map((error) => error.errorId).filter((id) => id !== 'in-incognito'), []);
  });
});

describe('the keyboard alone', () => {
  test('Tab reaches every control in order, and every shortcut works', async () => {
    const page = await browser.page();
    // Tab from the top: the skip link, then Start, reached and pressed by keyboard.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Skip to the clock');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'start');
    await page.keyboard.press('Enter');
    await waitForText(page, '#display', (text) => text !== 'Not started');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'speak-time');
    const walk = [];
    for (let i = 0; i < 40; ++i) {
      walk.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
      await page.keyboard.press('Tab');
    }
    const expected = ['speak-time', 'speak-date', 'stop-alarm', 'large-display', 'hour', 'minute', 'ampm', 'month', 'day',
      'set-time', 'follow-pc', 'alarm1-hour', 'alarm1-minute', 'alarm1-ampm', 'alarm1-on', 'alarm2-hour', 'alarm2-minute',
      'alarm2-ampm', 'alarm2-on', 'chime', 'announce', 'volume', 'wake-lock', 'open-buttons', 'open-experiments',
      'open-help', 'dump-files', 'dump-folder', 'download-settings', 'upload-settings'];
    walk.length = walk.indexOf('BODY'); // once round the page
    assert.deepEqual(walk.filter((id) => expected.includes(id)), expected, walk.join(' '));
    const outsideDisplay = walk.filter((id) => !expected.includes(id) && !['display', 'BODY', 'A'].includes(id));
    assert.deepEqual(outsideDisplay, [], 'nothing unexpected in the walk');

    // The shortcuts, from wherever the focus is.
    const shortcut = async (letter) => page.keyboard.press(`Alt+Shift+Key${letter}`);
    await shortcut('H');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'help-heading');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'open-help');
    await shortcut('B');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'buttons-heading');
    // In the Clock buttons view, Tab reaches every clock button and hold box.
    const inButtons = [];
    for (let i = 0; i < 17; ++i) {
      await page.keyboard.press('Tab');
      inButtons.push(await page.evaluate(() => document.activeElement.closest('#buttons-view') ? document.activeElement.textContent.trim() || document.activeElement.parentElement.textContent.trim() : ''));
    }
    for (const name of ['Hold Set Time', 'Hold Set Alarm 2', 'Time', 'Hour Forward', 'Announce', 'Close']) {
      assert.ok(inButtons.includes(name), `${name} in ${inButtons.join(', ')}`);
    }
    await shortcut('B');
    assert.equal(await page.evaluate(() => document.getElementById('buttons-view').hidden), true);
    await shortcut('X');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'experiments-heading');
    await waitForStatus(page, (text) => text === 'Time sync paused while Experiments is open.');
    await shortcut('X');
    await waitForStatus(page, (text) => text.startsWith('Experiments closed. Time sync is back on'));
    await shortcut('E');
    assert.equal(await page.evaluate(() => document.body.classList.contains('large')), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'display');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.body.classList.contains('large')), false);
    await shortcut('P');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'display');
    await shortcut('U');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'status');
    // Speak time while the clock talks is refused with the warning; Stop
    // alarm with none ringing says so; Speak date presses Snooze/Date.
    // (The power-up noise's talking may be over before a press lands: press
    // again while the time is said, as a user would.)
    let warned = false;
    for (let tries = 0; tries < 8 && !warned; ++tries) {
      await shortcut('T');
      const talking = await page.waitForSelector('body[data-talking="1"]', { state: 'attached', timeout: 2500 })
        .then(() => true, () => false);
      if (!talking) continue;
      await shortcut('T');
      warned = await waitForStatus(page, 'The clock is talking, so it ignores buttons.', 1500).then(() => true, () => false);
    }
    assert.ok(warned, 'Speak time while the clock talks is told why nothing happens');
    await shortcut('O');
    await waitForStatus(page, (text) => text === 'No alarm is ringing or snoozed.');
    assert.deepEqual(page.errors, []);
  });

  test('a clock button held by the Space bar or the mouse is held as long as the key or the button', async () => {
    const page = await browser.page('?now=2027-01-04T07:05:00');
    await startClock(page);
    await page.click('#open-buttons');
    // Hold Set Time and press Hour Forward: the clock's hour moves on.
    await page.focus('#hold-boxes input[data-line="10"]');
    await page.keyboard.press('Space');
    await page.focus('#clock-buttons button[data-line="12"]');
    // The firmware heeds Hour Forward once it has seen Set Time held: a
    // press it did not heed yet is pressed again, as a user would.
    for (let tries = 0; ; ++tries) {
      await page.keyboard.press('Enter');
      const moved = await waitForText(page, '#buttons-display', (text) => text.startsWith('8:'), 2500).catch(() => null);
      if (moved || tries === 4) break;
    }
    assert.match(await page.textContent('#buttons-display'), /^8:/);
    // Held with the Space bar, the hour steps on while the key is down.
    await page.keyboard.down('Space');
    await waitForText(page, '#buttons-display', (text) => /^(9|10|11):/.test(text));
    await page.keyboard.up('Space');
    const held = await page.textContent('#buttons-display');
    assert.match(held, /^(9|10|11):/);
    // Held with the mouse button (a finger alike), the same.
    const hour = Number(held.split(':')[0]);
    await page.hover('#clock-buttons button[data-line="12"]');
    await page.mouse.down();
    await page.waitForFunction((hour) => Number(document.getElementById('buttons-display').textContent.split(':')[0]) !== hour, hour);
    await page.mouse.up();
    await page.focus('#hold-boxes input[data-line="10"]');
    await page.keyboard.press('Space');
    assert.deepEqual(page.errors, []);
  });
});

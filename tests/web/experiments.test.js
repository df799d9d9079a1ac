// The Experiments view's clock settings as a screen reader's user meets
// them: their names, roles, lists and Tab order, axe-core, the battery lamp
// in the display text, what a reload keeps, and the clock volume slider,
// applied while it is dragged and saved when it is let go.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { accessibilityTree, axeViolations, openBrowser, propertyOf, startClock, waitForStatus, waitForText } from './helpers.js';

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => { await browser.close(); });

const storedSettings = (page) => page.evaluate(() => window.quillomat.storage.get('settings.json'));
// Waits until the settings.json text kept in the browser matches pattern.
async function waitForStored(page, pattern) {
  await page.waitForFunction(async (source) => new RegExp(source).test(await window.quillomat.storage.get('settings.json') ?? ''),
    pattern.source, { polling: 50, timeout: 20000 });
}

async function openExperiments(page) {
  await page.click('#open-experiments');
  await waitForStatus(page, (text) => text === 'Time sync paused while Experiments is open.');
}

describe('the clock settings in Experiments', () => {
  test('each has its name and role, the lists are Windows\' own, Tab takes them in the window\'s order, and axe-core finds nothing', async () => {
    const page = await browser.page();
    await startClock(page);
    await openExperiments(page);
    const tree = await accessibilityTree(page);
    const names = tree.filter((node) => !node.ignored).map((node) => `${node.role?.value}:${node.name?.value}`);
    for (const expected of ['checkbox:Pitch period one sample short', 'checkbox:Speak slow: the chip\'s 1.5 times longer frames',
      'combobox:Energy offset, not a chip feature', 'slider:Clock volume slider',
      'checkbox:Make up volume at low slider settings', 'checkbox:Amplifier hiss', 'combobox:Backup battery',
      'checkbox:Speech chip garbage at power-up and start-up']) {
      assert.ok(names.includes(expected), `${expected} in ${names.join(', ')}`);
    }
    const slider = tree.find((node) => node.role?.value === 'slider' && node.name?.value === 'Clock volume slider');
    assert.equal(propertyOf(slider, 'valuemin'), 0);
    assert.equal(propertyOf(slider, 'valuemax'), 100);
    const options = (id) => page.$$eval(`#${id} option`, (items) => items.map((item) => item.textContent));
    const offsets = await options('energy-offset');
    assert.equal(offsets.length, 29);
    assert.deepEqual([offsets[0], offsets[13], offsets[14], offsets[15], offsets[28]], ['-14', '-1', '0', '+1', '+14']);
    assert.equal(await page.inputValue('#energy-offset'), '0');
    assert.deepEqual(await options('backup-battery'), ['Good', 'Low', 'Missing']);
    // The start's values: the defaults of a first visit.
    assert.equal(await page.inputValue('#clock-volume-slider'), '100');
    assert.equal(await page.isChecked('#make-up-volume'), true);
    assert.equal(await page.isChecked('#power-up-noise'), true);
    assert.equal(await page.isChecked('#speak-slow'), false);

    await page.focus('#speech-clock');
    const walk = [];
    for (let i = 0; i < 17; ++i) {
      walk.push(await page.evaluate(() => document.activeElement.id || document.activeElement.textContent));
      await page.keyboard.press('Tab');
    }
    assert.deepEqual(walk, ['speech-clock', 'normal-speed', 'short-pitch', 'speak-slow', 'energy-offset', 'ram-address',
      'ram-value', 'ram-write', 'clock-volume-slider', 'make-up-volume', 'amplifier-hiss', 'power-failure', 'reset-clock',
      'backup-battery', 'power-up-noise', 'put-back', 'Close']);
    assert.deepEqual(await axeViolations(page), [], 'axe-core on the Experiments view');
    assert.deepEqual(page.errors, []);
  });

  test('Backup battery Missing lights the battery lamp in the display text, and a reload keeps it with the others', async () => {
    const page = await browser.page('?now=2027-01-04T07:05:00');
    await startClock(page);
    await openExperiments(page);
    await page.selectOption('#backup-battery', { label: 'Missing' });
    await waitForText(page, '#display', (text) => text.endsWith(', BATTERY'));
    await page.selectOption('#energy-offset', { label: '+3' });
    await page.check('#speak-slow');
    await page.uncheck('#power-up-noise');
    await waitForStored(page, /"power_up_garbage": false/);
    const kept = await storedSettings(page);
    assert.match(kept, /"backup_battery": "missing"/);
    assert.match(kept, /"energy_offset": 3/);
    assert.match(kept, /"speak_slow": true/);

    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    await startClock(page);
    await waitForText(page, '#display', (text) => text.endsWith(', BATTERY'));
    await openExperiments(page);
    assert.equal(await page.inputValue('#backup-battery'), '2');
    assert.equal(await page.inputValue('#energy-offset'), '3');
    assert.equal(await page.isChecked('#speak-slow'), true);
    assert.equal(await page.isChecked('#power-up-noise'), false);
    // Good puts the lamp out.
    await page.selectOption('#backup-battery', { label: 'Good' });
    await waitForText(page, '#display', (text) => /^\d{1,2}:\d\d/.test(text) && !text.includes('BATTERY'));
    await waitForStored(page, /"backup_battery": "good"/);
    assert.deepEqual(page.errors, []);
  });

  test('the clock volume slider dragged to 0 with an alarm on warns at once, and is saved when it is let go', async () => {
    const page = await browser.page('?now=2027-01-04T07:05:00');
    await startClock(page);
    await page.check('#alarm1-on');
    await waitForStatus(page, 'Alarm 1 on,');
    await waitForStored(page, /"alarm1_on": true/);
    assert.match(await storedSettings(page), /"clock_volume_slider": 100/);
    await openExperiments(page);
    const slider = page.locator('#clock-volume-slider');
    await slider.scrollIntoViewIfNeeded();
    const box = await slider.boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width - 4, y);
    await page.mouse.down();
    await page.mouse.move(box.x - 20, y, { steps: 8 });
    // Applied during the drag: the host warns the alarm will not be heard;
    // not yet saved.
    await waitForStatus(page, 'Alarm 1 is on, but the clock\'s volume slider is 0: it will ring silently.');
    assert.equal(await page.inputValue('#clock-volume-slider'), '0');
    assert.match(await storedSettings(page), /"clock_volume_slider": 100/);
    await page.mouse.up();
    await waitForStored(page, /"clock_volume_slider": 0\b/);
    assert.deepEqual(page.errors, []);
  });
});

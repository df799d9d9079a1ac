// What every browser test shares: the built page served on 127.0.0.1,
// Debian's Chromium headless through playwright-core, and the ways a test
// reads the page as a screen reader's user meets it.
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../web/serve.mjs';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SITE = join(ROOT, 'build', 'web', 'site');
const CHROMIUM = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((path) => existsSync(path));

// One server and one browser for a test file; a new context (its own
// storage, time zone, permissions) for each test.
export async function openBrowser() {
  const { server, url } = await serve(SITE);
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required'],
  });
  return {
    url,
    browser,
    // initScript runs in the page before its own scripts.
    async page(query = '', contextOptions = {}, initScript = null) {
      const context = await browser.newContext({ ...contextOptions });
      const page = await context.newPage();
      if (initScript) await page.addInitScript(initScript);
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error.message));
      await page.goto(url + query);
      await page.waitForSelector('body[data-ready=yes]');
      return page;
    },
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// Presses Start the clock as a user does and waits for the display text.
export async function startClock(page) {
  await page.click('#start');
  await waitForText(page, '#display', (text) => text !== 'Not started' && text !== '');
}

export async function waitForText(page, selector, test, timeout = 20000) {
  const handle = await page.waitForFunction(
    ([selector, source]) => {
      const text = document.querySelector(selector)?.textContent ?? '';
      return new Function('text', `return (${source})(text)`)(text) ? text : false;
    },
    [selector, test.toString()],
    { timeout, polling: 50 });
  return handle.jsonValue();
}

// Waits until the page has told a status for which test holds (or that
// starts with the text given); its text.
export async function waitForStatus(page, test, timeout = 30000) {
  const source = typeof test === 'string' ? `(text) => text.startsWith(${JSON.stringify(test)})` : test.toString();
  const handle = await page.waitForFunction(
    (source) => window.quillomat.told.statuses.find((text) => new Function('text', `return (${source})(text)`)(text)) || false,
    source,
    { timeout, polling: 50 });
  return handle.jsonValue();
}

// The accessibility tree as Chromium gives it to screen readers.
export async function accessibilityTree(page) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  return nodes;
}

export function propertyOf(node, name) {
  return node.properties?.find((property) => property.name === name)?.value?.value;
}

// axe-core's violations on the page as it is now.
export async function axeViolations(page) {
  await page.addScriptTag({ path: join(ROOT, 'tests', 'web', 'node_modules', 'axe-core', 'axe.min.js') });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

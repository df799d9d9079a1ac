// What the page keeps in the browser: the settings.json text, settings
// texts kept aside, the user's dump files and the page's own options, in
// one IndexedDB store of key and value. When the browser refuses storage
// the values live in memory for this visit, and the page says so.
const DATABASE = 'quillomat';
const STORE = 'kept';

export class Storage {
  constructor() {
    this.db = null;
    this.memory = new Map();
    this.refused = false;
  }

  async open() {
    try {
      this.db = await new Promise((resolve, reject) => {
        const request = indexedDB.open(DATABASE, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(STORE);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error('blocked'));
      });
    } catch (error) {
      this.db = null;
      this.refused = true;
    }
    return !this.refused;
  }

  transaction(mode, work) {
    return new Promise((resolve, reject) => {
      const transaction = this.db.transaction(STORE, mode);
      const request = work(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request ? request.result : undefined);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  }

  async get(key) {
    if (!this.db) return this.memory.get(key);
    try {
      return await this.transaction('readonly', (store) => store.get(key));
    } catch (error) {
      return this.memory.get(key);
    }
  }

  // False when the browser would not keep it (it is kept for this visit).
  async put(key, value) {
    this.memory.set(key, value);
    if (!this.db) return false;
    try {
      await this.transaction('readwrite', (store) => store.put(value, key));
      return true;
    } catch (error) {
      return false;
    }
  }

  async remove(key) {
    this.memory.delete(key);
    if (!this.db) return;
    try {
      await this.transaction('readwrite', (store) => store.delete(key));
    } catch (error) { /* gone from memory at least */ }
  }

  async keys() {
    if (!this.db) return [...this.memory.keys()];
    try {
      return await this.transaction('readonly', (store) => store.getAllKeys());
    } catch (error) {
      return [...this.memory.keys()];
    }
  }
}

#pragma once
// A statement's incoming (debit) or outgoing (credit) lines as primary
// documents, one per counterparty.
void registerBankPrimaryDocExports();
